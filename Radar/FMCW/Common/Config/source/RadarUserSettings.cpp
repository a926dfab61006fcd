/*
 * Turns the user's chirp-list text into chirp numbers and assembles the "radar" settings node from
 * its parts. The text is what gets saved; the numbers are derived from it again on each set,
 * including a load from JSON.
 */
#include <Radar/FMCW/Common/Config/RadarUserSettings.h>

#include <Radar/Common/Config/ConfigNodes.h>

#include <Core/JSONConfigurationObject.h>

namespace
{
// Far above any frame's chirp count; keeps a stray range such as
// "1-2147483647" from exhausting memory.
constexpr int kMaxChirpListLength = 65536;
} // namespace

RadarUserSettings::RadarUserSettings(RangeSpectrumUserSettings* rangeSpectrum,
                                     TimeDomainUserSettings* timeDomain, QObject* parent)
    : IRadarUserSettings(parent), m_rangeSpectrum(rangeSpectrum), m_timeDomain(timeDomain)
{
}

// "1,3-5" gives 1, 3, 4, 5. Order and duplicates are kept, and text that is not a number counts as
// 0, as toInt() returns 0 on failure.
QVector<int> RadarUserSettings::parseChirpList(const QString& text)
{
    QVector<int> chirps;
    const QStringList parts = text.split(QLatin1Char(','));
    for (const QString& part : parts)
    {
        if (part.isEmpty())
            continue;
        // Caps the single numbers; the range loop has its own test, because one range alone can
        // reach the limit.
        if (chirps.size() >= kMaxChirpListLength)
            break;
        if (!part.contains(QLatin1Char('-')))
        {
            chirps.append(part.toInt());
            continue;
        }
        const QStringList pieces = part.split(QLatin1Char('-'));
        // Only the first two pieces count, so "1-2-5" is read as 1-2. A range such as "5-3" adds
        // nothing.
        const int first = pieces.value(0).toInt();
        const int last = pieces.value(1).toInt();
        // Widened so that a range ending at INT_MAX terminates.
        for (qint64 chirp = first; chirp <= last && first < last && chirps.size() < kMaxChirpListLength;
             ++chirp)
            chirps.append(static_cast<int>(chirp));
    }
    return chirps;
}

void RadarUserSettings::setTimeDomainCurrentChirps(const QString& text)
{
    // Parsed before the signals go out, so slots see text and numbers that match.
    m_chirps = parseChirpList(text);
    if (m_timeDomainCurrentChirps == text)
        return;
    m_timeDomainCurrentChirps = text;
    emit timeDomainCurrentChirpsChanged();
    // Emitted with every new text, even if the count stays the same, as from "1,2" to "3,4".
    emit timeDomainChirpsDisplayedNumChanged();
}

std::unique_ptr<IJSONConfigurationNode> RadarUserSettings::toJsonNode()
{
    auto standardMode = std::make_unique<JSONConfigurationObject>(QStringLiteral("standard_mode"));
    standardMode->addChild(m_rangeDoppler.toJsonNode());
    standardMode->addChild(m_recording.toJsonNode());
    standardMode->addChild(m_playback.toJsonNode());
    standardMode->addChild(ConfigNodes::value<QString>(
        QStringLiteral("timeDomainCurrentChirps"),
        [this](const QString& v) { setTimeDomainCurrentChirps(v); },
        [this] { return m_timeDomainCurrentChirps; }));

    auto node = std::make_unique<JSONConfigurationObject>(QStringLiteral("radar"));
    node->addChild(std::move(standardMode));
    return node;
}
