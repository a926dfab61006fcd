/*
 * Holds the fixed units for range, speed and temperature, and one current unit for each of the
 * three. Conversions run through a base unit: metre, metre per second or degree Celsius. Selecting
 * a unit copies it into the current one, so a pointer to a current unit stays valid while its
 * content changes, and the change signal follows only if a copy was made. Selection by label uses
 * the maps filled in the constructor.
 */
#include <Core/UnitsConverter.h>

namespace
{
// A unit that differs from its base unit by a factor only:
// value in unit = value in base unit x factor.
Unit::Converter toBaseByFactor(double factor)
{
    // The factor counts units per base unit, so the way to the base divides: 250 cm / 100 = 2.5 m.
    return [factor](double value) { return value / factor; };
}

Unit::Converter fromBaseByFactor(double factor)
{
    return [factor](double value) { return value * factor; };
}

// Inverted below to get the factors: 1 / 0.0254 gives about 39.37 inches to the metre.
constexpr double metresPerInch = 0.0254;
constexpr double metresPerFoot = 0.3048;
constexpr double metresPerMile = 1609.344;

// Returns whether a copy was made, which the setters take as the cue to emit, since copyFrom emits
// nothing.
bool selectUnit(Unit& current, const Unit& unit)
{
    if (current.isSameAs(unit))
        return false;
    current.copyFrom(unit);
    return true;
}

// A label missing from the table leaves the current unit as it is and counts as no change.
bool selectUnitByLabel(Unit& current, const QMap<QString, Unit*>& table, const QString& label)
{
    if (label == current.getLabel())
        return false;
    const Unit* unit = table.value(label, nullptr);
    if (!unit)
        return false;
    current.copyFrom(*unit);
    return true;
}
} // namespace

UnitsConverter::UnitsConverter(QObject* parent)
    : QObject(parent),
      m_rangeMeters(1.0, QStringLiteral("m"), 2, toBaseByFactor(1.0), fromBaseByFactor(1.0), this),
      m_rangeCentimeters(100.0, QStringLiteral("cm"), 1, toBaseByFactor(100.0), fromBaseByFactor(100.0),
                         this),
      m_rangeMillimeters(1000.0, QStringLiteral("mm"), 0, toBaseByFactor(1000.0), fromBaseByFactor(1000.0),
                         this),
      m_rangeInch(1.0 / metresPerInch, QStringLiteral("in"), 1, toBaseByFactor(1.0 / metresPerInch),
                  fromBaseByFactor(1.0 / metresPerInch), this),
      m_rangeFoot(1.0 / metresPerFoot, QStringLiteral("ft"), 2, toBaseByFactor(1.0 / metresPerFoot),
                  fromBaseByFactor(1.0 / metresPerFoot), this),
      m_speedMetersPerSecond(1.0, QStringLiteral("m/s"), 2, toBaseByFactor(1.0), fromBaseByFactor(1.0), this),
      m_speedKilometersPerHour(3.6, QStringLiteral("km/h"), 1, toBaseByFactor(3.6), fromBaseByFactor(3.6),
                               this),
      m_speedMilesPerHour(3600.0 / metresPerMile, QStringLiteral("mph"), 1,
                          toBaseByFactor(3600.0 / metresPerMile), fromBaseByFactor(3600.0 / metresPerMile),
                          this),
      m_tempCelsius(1.0, QStringLiteral("°C"), 1, toBaseByFactor(1.0), fromBaseByFactor(1.0), this),
      m_tempKelvin(
          1.0, QStringLiteral("K"), 1, [](double kelvin) { return kelvin - 273.15; },
          [](double celsius) { return celsius + 273.15; }, this),
      m_tempFahrenheit(
          1.8, QStringLiteral("°F"), 1, [](double fahrenheit) { return (fahrenheit - 32.0) / 1.8; },
          [](double celsius) { return celsius * 1.8 + 32.0; }, this),
      m_currentRangeUnit(this), m_currentSpeedUnit(this), m_currentTempUnit(this)
{
    // The maps point to the members without owning them. The keys come from the units themselves,
    // so labels must be unique within a map or a later insert replaces an earlier one.
    for (Unit* unit : {&m_rangeMeters, &m_rangeCentimeters, &m_rangeMillimeters, &m_rangeInch, &m_rangeFoot})
        m_rangeUnits.insert(unit->getLabel(), unit);
    for (Unit* unit : {&m_speedMetersPerSecond, &m_speedKilometersPerHour, &m_speedMilesPerHour})
        m_speedUnits.insert(unit->getLabel(), unit);
    for (Unit* unit : {&m_tempCelsius, &m_tempKelvin, &m_tempFahrenheit})
        m_tempUnits.insert(unit->getLabel(), unit);

    // The current units were default-constructed without converters of their own, so real units
    // are copied in here.
    m_currentRangeUnit.copyFrom(m_rangeMeters);
    m_currentSpeedUnit.copyFrom(m_speedMetersPerSecond);
    m_currentTempUnit.copyFrom(m_tempCelsius);
}

UnitsConverter::~UnitsConverter() = default;

Unit* UnitsConverter::getRangeMeters()
{
    return &m_rangeMeters;
}
Unit* UnitsConverter::getRangeCentimeters()
{
    return &m_rangeCentimeters;
}
Unit* UnitsConverter::getRangeMillimeters()
{
    return &m_rangeMillimeters;
}
Unit* UnitsConverter::getRangeInch()
{
    return &m_rangeInch;
}
Unit* UnitsConverter::getRangeFoot()
{
    return &m_rangeFoot;
}
Unit* UnitsConverter::getSpeedMetersPerSecond()
{
    return &m_speedMetersPerSecond;
}
Unit* UnitsConverter::getSpeedKilometersPerHour()
{
    return &m_speedKilometersPerHour;
}
Unit* UnitsConverter::getSpeedMilesPerHour()
{
    return &m_speedMilesPerHour;
}
Unit* UnitsConverter::getTempCelsius()
{
    return &m_tempCelsius;
}
Unit* UnitsConverter::getTempKelvin()
{
    return &m_tempKelvin;
}
Unit* UnitsConverter::getTempFahrenheit()
{
    return &m_tempFahrenheit;
}

// Hands out the working copy, not the table entry it was filled from; the object stays the same
// across selections.
Unit* UnitsConverter::getCurrentRangeUnit()
{
    return &m_currentRangeUnit;
}

void UnitsConverter::setCurrentRangeUnit(Unit* unit)
{
    // Null is ignored, and passing the current unit itself changes nothing because the content is
    // compared.
    if (unit && selectUnit(m_currentRangeUnit, *unit))
        emit currentRangeUnitChanged();
}

void UnitsConverter::setCurrentRangeUnit(QString label)
{
    if (selectUnitByLabel(m_currentRangeUnit, m_rangeUnits, label))
        emit currentRangeUnitChanged();
}

Unit* UnitsConverter::getCurrentSpeedUnit()
{
    return &m_currentSpeedUnit;
}

void UnitsConverter::setCurrentSpeedUnit(Unit* unit)
{
    if (unit && selectUnit(m_currentSpeedUnit, *unit))
        emit currentSpeedUnitChanged();
}

void UnitsConverter::setCurrentSpeedUnit(QString label)
{
    if (selectUnitByLabel(m_currentSpeedUnit, m_speedUnits, label))
        emit currentSpeedUnitChanged();
}

Unit* UnitsConverter::getCurrentTempUnit()
{
    return &m_currentTempUnit;
}

void UnitsConverter::setCurrentTempUnit(Unit* unit)
{
    if (unit && selectUnit(m_currentTempUnit, *unit))
        emit currentTempUnitChanged();
}

void UnitsConverter::setCurrentTempUnit(QString label)
{
    if (selectUnitByLabel(m_currentTempUnit, m_tempUnits, label))
        emit currentTempUnitChanged();
}
