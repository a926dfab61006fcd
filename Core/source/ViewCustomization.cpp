/*
 * Keeps the display settings of a plot: signal colours, line width and font sizes. The stored
 * colours and the signal count are separate: signalColors shows the first m_signalCount of them,
 * and setSignalCount extends the store from the palette but does not shrink it, so edited colours
 * survive a smaller count.
 */
#include <Core/ViewCustomization.h>

#include <QtDebug>

namespace
{
constexpr int paletteSize = 10;
} // namespace

ViewCustomization::ViewCustomization(QObject* parent)
    : QObject(parent), m_signalCount(paletteSize), m_colors(palette())
{
}

ViewCustomization::~ViewCustomization() = default;

const QVector<QColor>& ViewCustomization::palette()
{
    // The number of entries must match paletteSize, which setSignalCount uses to wrap its index.
    static const QVector<QColor> colors{QColor(227, 0, 52),   QColor(0, 93, 169),   QColor(118, 159, 59),
                                        QColor(240, 127, 60), QColor(129, 33, 97),  QColor(100, 79, 84),
                                        QColor(94, 162, 144), QColor(245, 198, 49), QColor(64, 64, 64),
                                        QColor(160, 0, 240)};
    return colors;
}

QVector<QColor> ViewCustomization::signalColors() const
{
    // Clamped, because the count may be negative or run ahead of the stored colours while
    // setSignalCount is still appending.
    return m_colors.mid(0, qBound(0, m_signalCount, m_colors.size()));
}

void ViewCustomization::setSignalCount(int count)
{
    m_signalCount = count;
    emit signalColorsChanged();
    // Growing from 10 to 12 appends palette colours 0 and 1. Listeners are told after each one, so
    // they see 10, 11 and then 12 colours.
    for (int i = m_colors.size(); i < count; ++i)
    {
        m_colors.append(palette().at(i % paletteSize));
        emit signalColorsChanged();
    }
}

void ViewCustomization::resetSignalCount()
{
    setSignalCount(paletteSize);
}

void ViewCustomization::resetToDefault()
{
    if (m_signalCount > 0)
    {
        // Emptying the store makes setSignalCount refill it from the palette; the count in use is
        // kept.
        m_colors.clear();
        setSignalCount(m_signalCount);
    }
    setLineWidth(1);
    setTitleFontSize(16);
    setAxisTitleFontSize(16);
    setAxisTickFontSize(14);
    setLegendFontSize(14);
}

void ViewCustomization::setSignalColor(int index, QColor value)
{
    // Checked against the stored colours, not the signal count, so a colour not shown at present
    // can be changed too.
    if (index < 0 || index >= m_colors.size())
    {
        qWarning() << "Signal colour index" << index << "is outside the" << m_colors.size()
                   << "stored colours";
        return;
    }
    m_colors[index] = value;
    emit signalColorsChanged();
}

void ViewCustomization::setLineWidth(int value)
{
    if (m_lineWidth == value)
        return;
    m_lineWidth = value;
    emit lineWidthChanged();
}

void ViewCustomization::setTitleFontSize(int value)
{
    if (m_titleFontSize == value)
        return;
    m_titleFontSize = value;
    emit titleFontSizeChanged();
}

void ViewCustomization::setAxisTitleFontSize(int value)
{
    if (m_axisTitleFontSize == value)
        return;
    m_axisTitleFontSize = value;
    emit axisTitleFontSizeChanged();
}

void ViewCustomization::setAxisTickFontSize(int value)
{
    if (m_axisTickFontSize == value)
        return;
    m_axisTickFontSize = value;
    emit axisTickFontSizeChanged();
}

void ViewCustomization::setLegendFontSize(int value)
{
    if (m_legendFontSize == value)
        return;
    m_legendFontSize = value;
    emit legendFontSizeChanged();
}
