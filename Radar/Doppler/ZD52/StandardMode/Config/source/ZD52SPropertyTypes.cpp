/*
 * Makes two fixed-width integer type names known to Qt's meta-type system, once per process.
 */
#include <Radar/Doppler/ZD52/StandardMode/Config/ZD52SPropertyTypes.h>

#include <QMetaType>

#include <cstdint>

void registerZD52SPropertyTypes()
{
    // The static's initializer runs the lambda on the first call only.
    static const bool registered = []
    {
        qRegisterMetaType<uint8_t>("uint8_t");
        qRegisterMetaType<uint16_t>("uint16_t");
        return true;
    }();
    (void)registered;
}
