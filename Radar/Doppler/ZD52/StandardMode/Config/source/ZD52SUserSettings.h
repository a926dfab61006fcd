#pragma once
// The chart settings the Doppler mode shows: the plug-in's shared
// range-spectrum and time-domain settings, not owned.

#include <Radar/Common/Config/RangeSpectrumUserSettings.h>
#include <Radar/Common/Config/TimeDomainUserSettings.h>

#include <QObject>

class ZD52SUserSettings : public QObject
{
    Q_OBJECT
    Q_PROPERTY(RangeSpectrumUserSettings* rangeSpectrum READ rangeSpectrum CONSTANT)
    Q_PROPERTY(TimeDomainUserSettings* timeDomain READ timeDomain CONSTANT)

public:
    ZD52SUserSettings(RangeSpectrumUserSettings* rangeSpectrum, TimeDomainUserSettings* timeDomain,
                      QObject* parent = nullptr);

    RangeSpectrumUserSettings* rangeSpectrum() const { return m_rangeSpectrum; }
    TimeDomainUserSettings* timeDomain() const { return m_timeDomain; }

private:
    RangeSpectrumUserSettings* m_rangeSpectrum;
    TimeDomainUserSettings* m_timeDomain;
};
