#pragma once
// The user settings shared by every radar mode: the range-spectrum and the
// time-domain settings. Their addresses stay valid while this object lives.

#include <Radar/Common/Config/RangeSpectrumUserSettings.h>
#include <Radar/Common/Config/TimeDomainUserSettings.h>

#include <QObject>
#include <memory>

class JSONConfigurationObject;

class RadarGeneralUserSettings : public QObject
{
    Q_OBJECT

public:
    explicit RadarGeneralUserSettings(QObject* parent = nullptr);

    RangeSpectrumUserSettings* rangeSpectrum() { return &m_rangeSpectrum; }
    TimeDomainUserSettings* timeDomain() { return &m_timeDomain; }

    // Object "radar" holding "common" with "range_spectrum" and "time_domain".
    std::unique_ptr<JSONConfigurationObject> userSettings();

private:
    RangeSpectrumUserSettings m_rangeSpectrum;
    TimeDomainUserSettings m_timeDomain;
};
