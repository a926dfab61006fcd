#pragma once
// The CW mode's view settings: CSV logging, the shared range-spectrum
// settings and its own time-domain range.

#include <Radar/Common/Config/TimeDomainUserSettings.h>

#include <Core/LoggingConfiguration.h>

#include <QObject>
#include <memory>

class IJSONConfigurationNode;
class RangeSpectrumUserSettings;

class RadarCWUserSettings : public QObject
{
    Q_OBJECT
    Q_PROPERTY(LoggingConfiguration* loggingConfiguration READ loggingConfiguration CONSTANT)
    Q_PROPERTY(RangeSpectrumUserSettings* rangeSpectrum READ rangeSpectrum CONSTANT)
    Q_PROPERTY(TimeDomainUserSettings* timeDomain READ timeDomain CONSTANT)

public:
    // rangeSpectrum is the plug-in-wide object, not owned.
    explicit RadarCWUserSettings(RangeSpectrumUserSettings* rangeSpectrum);

    LoggingConfiguration* loggingConfiguration() { return &m_loggingConfiguration; }
    RangeSpectrumUserSettings* rangeSpectrum() const { return m_rangeSpectrum; }
    TimeDomainUserSettings* timeDomain() { return &m_timeDomain; }

    // "radar" / "cw_mode" with the logging name and folder and the time-domain
    // range, bound to this object; it must not outlive it.
    std::unique_ptr<IJSONConfigurationNode> toJsonNode();

private:
    LoggingConfiguration m_loggingConfiguration;
    RangeSpectrumUserSettings* m_rangeSpectrum;
    TimeDomainUserSettings m_timeDomain;
};
