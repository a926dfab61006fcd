/*
 * Gathers the standard mode's preferences behind the IRadarUserSettings interface. Range-Doppler,
 * recording and playback settings are members owned here, while the range-spectrum and time-domain
 * settings are shared objects reached through stored pointers. The chirp selection is held twice,
 * as the user's text and as the parsed numbers, and setTimeDomainCurrentChirps() is the one place
 * that updates both. toJsonNode() covers the owned parts and the chirp text, not the two shared
 * objects.
 */
#pragma once
// The standard mode's view and recording preferences: section
// "radar"/"standard_mode" of the host's user-settings document.

#include <Radar/Common/Config/RangeSpectrumUserSettings.h>
#include <Radar/Common/Config/TimeDomainUserSettings.h>
#include <Radar/Common/IRadarUserSettings.h>
#include <Radar/FMCW/Common/Config/RadarPlaybackUserSettings.h>
#include <Radar/FMCW/Common/Config/RadarRecordingUserSettings.h>
#include <Radar/FMCW/Common/Config/RangeDopplerUserSettings.h>

#include <QString>
#include <QVector>
#include <memory>

class RadarUserSettings : public IRadarUserSettings
{
    Q_OBJECT
    Q_PROPERTY(RangeDopplerUserSettings* rangeDoppler READ rangeDoppler CONSTANT)
    Q_PROPERTY(RangeSpectrumUserSettings* rangeSpectrum READ rangeSpectrum CONSTANT)
    Q_PROPERTY(RadarRecordingUserSettings* recording READ recording CONSTANT)
    Q_PROPERTY(RadarPlaybackUserSettings* playback READ playback CONSTANT)
    Q_PROPERTY(QString timeDomainCurrentChirps READ timeDomainCurrentChirps WRITE setTimeDomainCurrentChirps
                   NOTIFY timeDomainCurrentChirpsChanged)
    Q_PROPERTY(int timeDomainChirpsDisplayedNum READ timeDomainChirpsDisplayedNum NOTIFY
                   timeDomainChirpsDisplayedNumChanged)
    Q_PROPERTY(TimeDomainUserSettings* timeDomain READ timeDomain CONSTANT)

public:
    // Both shared settings are not owned and must outlive this object.
    RadarUserSettings(RangeSpectrumUserSettings* rangeSpectrum, TimeDomainUserSettings* timeDomain,
                      QObject* parent = nullptr);

    // Object "radar" holding "standard_mode".
    std::unique_ptr<IJSONConfigurationNode> toJsonNode() override;
    // Points to a member, so callers must not delete it or use it after this object is gone.
    RangeDopplerUserSettings* rangeDoppler() override { return &m_rangeDoppler; }
    RangeSpectrumUserSettings* rangeSpectrum() override { return m_rangeSpectrum; }
    RadarRecordingUserSettings* recording() override { return &m_recording; }
    RadarPlaybackUserSettings* playback() override { return &m_playback; }
    // A comma-separated list of chirp numbers and ranges such as "1,3-5";
    // every text is accepted.
    void setTimeDomainCurrentChirps(const QString& text) override;
    QString timeDomainCurrentChirps() const override { return m_timeDomainCurrentChirps; }
    // Counts the parsed numbers including duplicates, so "1,1" shows 2. It can be 0, for example
    // for an empty text.
    int timeDomainChirpsDisplayedNum() const override { return m_chirps.size(); }
    TimeDomainUserSettings* timeDomain() { return m_timeDomain; }

    // The chirp numbers a chirp-list text stands for.
    static QVector<int> parseChirpList(const QString& text);

public slots:
    // Returns a reference to the live list: the next setTimeDomainCurrentChirps() replaces its
    // contents, so a caller that needs a stable selection should copy it.
    const QVector<int>& timeDomainChirps() const override { return m_chirps; }
    const QVector<int>& timeDomainChirpsList() const override { return m_chirps; }

private:
    RangeDopplerUserSettings m_rangeDoppler;
    RangeSpectrumUserSettings* m_rangeSpectrum;
    RadarRecordingUserSettings m_recording;
    RadarPlaybackUserSettings m_playback;
    // Must agree with the default of m_chirps below, because no parsing happens at construction;
    // "1" parses to the single number 1.
    QString m_timeDomainCurrentChirps = QStringLiteral("1");
    QVector<int> m_chirps{1};
    // Not owned, like m_rangeSpectrum; this class neither deletes it nor writes it to its JSON
    // node.
    TimeDomainUserSettings* m_timeDomain;
};
