/*
 * Stores the two chart settings pointers as given; their owner must keep them alive while this
 * object is used.
 */
#include <Radar/Doppler/ZD52/StandardMode/Config/ZD52SUserSettings.h>

ZD52SUserSettings::ZD52SUserSettings(RangeSpectrumUserSettings* rangeSpectrum,
                                     TimeDomainUserSettings* timeDomain, QObject* parent)
    : QObject(parent), m_rangeSpectrum(rangeSpectrum), m_timeDomain(timeDomain)
{
}
