#pragma once
// The standard mode's user settings.

#include <QObject>
#include <QString>
#include <QVector>
#include <memory>

class IJSONConfigurationNode;
class RadarPlaybackUserSettings;
class RadarRecordingUserSettings;
class RangeDopplerUserSettings;
class RangeSpectrumUserSettings;

class IRadarUserSettings : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual std::unique_ptr<IJSONConfigurationNode> toJsonNode() = 0;
    virtual RangeDopplerUserSettings* rangeDoppler() = 0;
    // The range-spectrum settings shared by every mode.
    virtual RangeSpectrumUserSettings* rangeSpectrum() = 0;
    virtual RadarRecordingUserSettings* recording() = 0;
    virtual RadarPlaybackUserSettings* playback() = 0;
    virtual void setTimeDomainCurrentChirps(const QString& text) = 0;
    virtual QString timeDomainCurrentChirps() const = 0;
    virtual int timeDomainChirpsDisplayedNum() const = 0;

public slots:
    // The parsed chirp numbers behind timeDomainCurrentChirps; both give the
    // same list.
    virtual const QVector<int>& timeDomainChirps() const = 0;
    virtual const QVector<int>& timeDomainChirpsList() const = 0;

signals:
    void timeDomainChirpsDisplayedNumChanged();
    void timeDomainCurrentChirpsChanged();
};
