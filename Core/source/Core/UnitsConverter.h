/*
 * Keeps the fixed display units of three quantities and one selected unit for each, so that views
 * follow a selection through a single object. A selection arrives either as a Unit pointer, which
 * is the form the properties write, or as a label. The pointers handed out lead to members of this
 * object, so callers must neither delete them nor use them after it is gone.
 */
#pragma once

#include <Core/Unit.h>

#include <QMap>

// The units offered for ranges, speeds and temperatures and the three units
// currently selected. The current units are members of their own whose
// address never changes; selecting a unit copies the fixed unit into them.
class SORVAN_CORE_EXPORT UnitsConverter : public QObject
{
    Q_OBJECT
    Q_PROPERTY(
        Unit* rangeUnit READ getCurrentRangeUnit WRITE setCurrentRangeUnit NOTIFY currentRangeUnitChanged)
    Q_PROPERTY(
        Unit* speedUnit READ getCurrentSpeedUnit WRITE setCurrentSpeedUnit NOTIFY currentSpeedUnitChanged)
    Q_PROPERTY(Unit* tempUnit READ getCurrentTempUnit WRITE setCurrentTempUnit NOTIFY currentTempUnitChanged)
    Q_PROPERTY(Unit* rangeMeters READ getRangeMeters CONSTANT)
    Q_PROPERTY(Unit* rangeCentimeters READ getRangeCentimeters CONSTANT)
    Q_PROPERTY(Unit* rangeMillimeters READ getRangeMillimeters CONSTANT)
    Q_PROPERTY(Unit* rangeInch READ getRangeInch CONSTANT)
    Q_PROPERTY(Unit* rangeFoot READ getRangeFoot CONSTANT)
    Q_PROPERTY(Unit* speedMetersPerSecond READ getSpeedMetersPerSecond CONSTANT)
    Q_PROPERTY(Unit* speedKilometersPerHour READ getSpeedKilometersPerHour CONSTANT)
    Q_PROPERTY(Unit* speedMilesPerHour READ getSpeedMilesPerHour CONSTANT)
    Q_PROPERTY(Unit* tempCelsius READ getTempCelsius CONSTANT)
    Q_PROPERTY(Unit* tempKelvin READ getTempKelvin CONSTANT)
    Q_PROPERTY(Unit* tempFahrenheit READ getTempFahrenheit CONSTANT)

public:
    // Current units at start: metres, metres per second, degrees Celsius.
    explicit UnitsConverter(QObject* parent = nullptr);
    ~UnitsConverter() override;

public slots:
    // The pointer leads to the offered unit itself, not to a copy, so a setter called on it
    // changes that unit for every reader.
    Unit* getRangeMeters();
    Unit* getRangeCentimeters();
    Unit* getRangeMillimeters();
    Unit* getRangeInch();
    Unit* getRangeFoot();
    Unit* getSpeedMetersPerSecond();
    Unit* getSpeedKilometersPerHour();
    Unit* getSpeedMilesPerHour();
    Unit* getTempCelsius();
    Unit* getTempKelvin();
    Unit* getTempFahrenheit();

    // The current unit is a separate object, so this pointer never equals getRangeFoot(), even
    // while feet are selected; Unit::isSameAs compares the contents.
    Unit* getCurrentRangeUnit();
    void setCurrentRangeUnit(Unit* unit);
    void setCurrentRangeUnit(QString label);
    Unit* getCurrentSpeedUnit();
    void setCurrentSpeedUnit(Unit* unit);
    void setCurrentSpeedUnit(QString label);
    Unit* getCurrentTempUnit();
    void setCurrentTempUnit(Unit* unit);
    void setCurrentTempUnit(QString label);

signals:
    // The pointer stays the same across a selection and Unit::copyFrom emits none of the unit's
    // signals, so a binding to rangeUnit.label relies on this signal to be evaluated again.
    void currentRangeUnitChanged();
    void currentSpeedUnitChanged();
    void currentTempUnitChanged();

private:
    Unit m_rangeMeters;
    Unit m_rangeCentimeters;
    Unit m_rangeMillimeters;
    Unit m_rangeInch;
    Unit m_rangeFoot;
    Unit m_speedMetersPerSecond;
    Unit m_speedKilometersPerHour;
    Unit m_speedMilesPerHour;
    Unit m_tempCelsius;
    Unit m_tempKelvin;
    Unit m_tempFahrenheit;

    Unit m_currentRangeUnit;
    Unit m_currentSpeedUnit;
    Unit m_currentTempUnit;

    // These pointers own nothing; declared after the units, the maps are destroyed before them.
    QMap<QString, Unit*> m_rangeUnits;
    QMap<QString, Unit*> m_speedUnits;
    QMap<QString, Unit*> m_tempUnits;
};
