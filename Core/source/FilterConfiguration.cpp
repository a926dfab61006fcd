/*
 * Holds a filter's order, type and cutoff frequencies, and offers the lists of setting keys and
 * type names. Each setter returns early on an equal value and otherwise stores first and signals
 * afterwards, so a slot reads the new value and bindings in both directions settle. Values are
 * stored as given, without a check of range or type name.
 */
#include <Core/FilterConfiguration.h>

FilterConfiguration::FilterConfiguration(QObject* parent) : QObject(parent), m_type(filterTypes().first()) {}

FilterConfiguration::~FilterConfiguration() = default;

const QStringList& FilterConfiguration::keys()
{
    static const QStringList names{
        QStringLiteral("order"), QStringLiteral("type"), QStringLiteral("lowCutoffFrequencyHz"),
        QStringLiteral("highCutoffFrequencyHz"), QStringLiteral("cutoffFrequencyHz")};
    return names;
}

const QStringList& FilterConfiguration::filterTypes()
{
    // The order matters: the constructor takes the first entry, "Low Pass", as the initial type.
    static const QStringList names{QStringLiteral("Low Pass"), QStringLiteral("High Pass"),
                                   QStringLiteral("Band Pass")};
    return names;
}

void FilterConfiguration::setOrder(int order)
{
    if (m_order == order)
        return;
    m_order = order;
    emit orderChanged();
}

void FilterConfiguration::setType(const QString& type)
{
    if (m_type == type)
        return;
    m_type = type;
    emit typeChanged();
}

void FilterConfiguration::setLowCutoffFrequencyHz(float value)
{
    // The comparison is exact, so even the smallest difference signals.
    if (m_lowCutoffFrequencyHz == value)
        return;
    m_lowCutoffFrequencyHz = value;
    emit lowCutoffFrequencyHzChanged();
}

void FilterConfiguration::setHighCutoffFrequencyHz(float value)
{
    if (m_highCutoffFrequencyHz == value)
        return;
    m_highCutoffFrequencyHz = value;
    emit highCutoffFrequencyHzChanged();
}

void FilterConfiguration::setCutoffFrequencyHz(float value)
{
    if (m_cutoffFrequencyHz == value)
        return;
    m_cutoffFrequencyHz = value;
    emit cutoffFrequencyHzChanged();
}
