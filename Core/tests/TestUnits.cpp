/*
 * Tests the choice of display units, the conversion arithmetic, and the change signals of Unit and
 * FilterConfiguration. UnitsConverter offers fixed units for range, speed and temperature and
 * keeps one current unit for each, into which a selection is copied. Values are held in metres,
 * metres per second and degrees Celsius, and a unit converts from and to these. Setters and
 * selections signal when something really changes, so repeating a call stays silent.
 */
#include <Core/FilterConfiguration.h>
#include <Core/UnitsConverter.h>

#include <QSignalSpy>

#include <gtest/gtest.h>

TEST(UnitsConverter, SelectingByLabelCopiesIntoTheSameObject)
{
    UnitsConverter units;
    Unit* current = units.getCurrentTempUnit();
    ASSERT_EQ(current->getLabel(), units.getTempCelsius()->getLabel());
    QSignalSpy changed(&units, &UnitsConverter::currentTempUnitChanged);
    QSignalSpy labelChanged(current, &Unit::unitLabelChanged);

    units.setCurrentTempUnit(units.getTempKelvin()->getLabel());
    // The pointer taken before the selection remains valid and shows the new unit, because the
    // contents are copied instead of the object being exchanged.
    EXPECT_EQ(units.getCurrentTempUnit(), current);
    EXPECT_EQ(current->getLabel(), QStringLiteral("K"));
    EXPECT_DOUBLE_EQ(current->convertFromBase(0.0), 273.15);
    EXPECT_EQ(changed.count(), 1);
    // The copy does not trigger the unit's own label signal, so whoever shows the label has to
    // listen to the converter's signal.
    EXPECT_EQ(labelChanged.count(), 0);
    units.setCurrentTempUnit(QStringLiteral("K"));
    EXPECT_EQ(changed.count(), 1);

    QSignalSpy rangeChanged(&units, &UnitsConverter::currentRangeUnitChanged);
    units.setCurrentRangeUnit(QStringLiteral("furlong"));
    // K is a valid label, but for temperature. Labels are looked up within their own quantity, and
    // one that is not found leaves the selection as it is.
    units.setCurrentRangeUnit(QStringLiteral("K"));
    EXPECT_EQ(rangeChanged.count(), 0);
    EXPECT_EQ(units.getCurrentRangeUnit()->getLabel(), QStringLiteral("m"));
}

TEST(UnitsConverter, SelectingByUnitComparesFactorLabelAndPrecision)
{
    UnitsConverter units;
    QSignalSpy changed(&units, &UnitsConverter::currentSpeedUnitChanged);
    // Metres per second is already current, so nothing is signalled.
    units.setCurrentSpeedUnit(units.getSpeedMetersPerSecond());
    EXPECT_EQ(changed.count(), 0);
    units.setCurrentSpeedUnit(units.getSpeedKilometersPerHour());
    EXPECT_EQ(changed.count(), 1);
    EXPECT_DOUBLE_EQ(units.getCurrentSpeedUnit()->convertFromBase(10.0), 36.0);
    // Changes the offered unit, not the current copy. Selecting it again then counts as a change,
    // although factor and label are equal.
    units.getSpeedKilometersPerHour()->setPrecision(3);
    units.setCurrentSpeedUnit(units.getSpeedKilometersPerHour());
    EXPECT_EQ(changed.count(), 2);
    // The cast selects the overload that takes a unit rather than the one that takes a label. A
    // null unit is ignored.
    units.setCurrentSpeedUnit(static_cast<Unit*>(nullptr));
    EXPECT_EQ(changed.count(), 2);
    // Through the property, as QML writes it.
    EXPECT_TRUE(units.setProperty("speedUnit", QVariant::fromValue(units.getSpeedMilesPerHour())));
    EXPECT_EQ(changed.count(), 3);
}

TEST(UnitsConverter, ConversionsRoundTripThroughTheBaseUnit)
{
    UnitsConverter units;
    struct Case
    {
        Unit* unit;
        double base;
        double shown;
    };
    // Fahrenheit needs both factor and offset: 100 * 1.8 + 32 = 212. Kelvin has just an offset, so
    // -273.15 gives 0. One mile per hour is 1609.344 / 3600 = 0.44704 metres per second.
    const Case cases[] = {
        {units.getRangeMeters(), 2.5, 2.5},
        {units.getRangeCentimeters(), 2.5, 250.0},
        {units.getRangeMillimeters(), 0.1, 100.0},
        {units.getRangeInch(), 0.0254, 1.0},
        {units.getRangeFoot(), 0.3048, 1.0},
        {units.getSpeedMetersPerSecond(), 3.0, 3.0},
        {units.getSpeedKilometersPerHour(), 1.0, 3.6},
        {units.getSpeedMilesPerHour(), 1609.344 / 3600.0, 1.0},
        {units.getTempCelsius(), 21.0, 21.0},
        {units.getTempKelvin(), -273.15, 0.0},
        {units.getTempFahrenheit(), 100.0, 212.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.unit->getLabel().toStdString());
        // Factors such as 0.0254 are not exact in binary, hence the small tolerance instead of
        // equality.
        EXPECT_NEAR(c.unit->convertFromBase(c.base), c.shown, 1e-9);
        EXPECT_NEAR(c.unit->convertToBase(c.shown), c.base, 1e-9);
    }
}

TEST(Unit, SettersSignalOnlyChanges)
{
    Unit unit;
    QSignalSpy factor(&unit, &Unit::unitFactorChanged);
    QSignalSpy label(&unit, &Unit::unitLabelChanged);
    QSignalSpy precision(&unit, &Unit::unitPrecisionChanged);
    // The first pass changes the values and the second repeats them, so a count of one shows that
    // equal values are not signalled. This relies on the new values differing from the initial
    // ones.
    for (int i = 0; i < 2; ++i)
    {
        unit.setFactor(2.0);
        unit.setLabel("x");
        unit.setPrecision(4);
    }
    EXPECT_EQ(factor.count(), 1);
    EXPECT_EQ(label.count(), 1);
    EXPECT_EQ(precision.count(), 1);
    EXPECT_EQ(unit.property("precision").toInt(), 4);
}

TEST(FilterConfiguration, SettersSignalOnlyChanges)
{
    FilterConfiguration filter;
    QSignalSpy order(&filter, &FilterConfiguration::orderChanged);
    QSignalSpy type(&filter, &FilterConfiguration::typeChanged);
    QSignalSpy low(&filter, &FilterConfiguration::lowCutoffFrequencyHzChanged);
    QSignalSpy high(&filter, &FilterConfiguration::highCutoffFrequencyHzChanged);
    QSignalSpy cutoff(&filter, &FilterConfiguration::cutoffFrequencyHzChanged);
    // Two passes with equal values again; the five spies are then checked together, one signal
    // each.
    for (int i = 0; i < 2; ++i)
    {
        filter.setOrder(4);
        filter.setType("Band Pass");
        filter.setLowCutoffFrequencyHz(0.5f);
        filter.setHighCutoffFrequencyHz(3.0f);
        filter.setCutoffFrequencyHz(1.0f);
    }
    for (QSignalSpy* spy : {&order, &type, &low, &high, &cutoff})
        EXPECT_EQ(spy->count(), 1);
    EXPECT_EQ(FilterConfiguration::keys().size(), 5);
    // Lists compare in order, so rearranging the filter types fails here as well.
    EXPECT_EQ(FilterConfiguration::filterTypes(), (QStringList{"Low Pass", "High Pass", "Band Pass"}));
}
