/*
 * Exercises the two value holders behind the radar's board description and antenna choice,
 * checking what they store and when they signal. DeviceInfo starts from placeholder values, and
 * assign() and JSON parsing are both checked to fill another object. RadarAntennas keeps a
 * four-bit mask that is read as bits or as one-based antenna numbers. Signal spies are attached
 * before the calls they count, since a spy records nothing emitted earlier.
 */
#include <Radar/Common/DeviceInfo.h>
#include <Radar/Common/RadarAntennas.h>

#include <Core/IJSONConfigurationNode.h>
#include <Core/JSONConfigurationObject.h>

#include "QtPrinting.h"
#include <QJsonDocument>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(RadarDeviceInfo, FreshObjectReportsUnknown)
{
    DeviceInfo info;
    EXPECT_EQ(info.deviceName(), QStringLiteral("N/A"));
    EXPECT_EQ(info.deviceFirmwareName(), QStringLiteral("N/A"));
    EXPECT_EQ(info.deviceFirmwareNumber(), QStringLiteral("N/A"));
    EXPECT_EQ(info.minRfFrequencyHz(), 0u);
    EXPECT_EQ(info.numRxAntennas(), 0);
    // An invalid QVariant stands for no reading, which keeps it distinct from a real temperature
    // of 0.0.
    EXPECT_FALSE(info.deviceTemperature().isValid());
    EXPECT_EQ(info.deviceType(), 7u);
}

TEST(RadarDeviceInfo, RadarTypeFromExactName)
{
    // The match is exact: lower case or a trailing space is enough to give Unknown.
    const std::vector<std::pair<QString, RadarConstants::RadarType>> cases{
        {"ZR4330", RadarConstants::ZR4330},   {"ZR4310", RadarConstants::ZR4310},
        {"ZR4311P", RadarConstants::ZR4311P}, {"zr4310", RadarConstants::Unknown},
        {"ZR4310 ", RadarConstants::Unknown}, {"N/A", RadarConstants::Unknown}};
    DeviceInfo info;
    for (const auto& c : cases)
    {
        info.setDeviceName(c.first);
        EXPECT_EQ(info.radarType(), c.second) << c.first.toStdString();
    }
}

TEST(RadarDeviceInfo, SettersSignalOnlyChangesButNaNPowerAlways)
{
    DeviceInfo info;
    QSignalSpy name(&info, &DeviceInfo::deviceNameChanged);
    QSignalSpy power(&info, &DeviceInfo::deviceTxPowerChanged);
    QSignalSpy temperature(&info, &DeviceInfo::deviceTemperatureChanged);
    info.setDeviceName(QStringLiteral("ZR4310"));
    info.setDeviceName(QStringLiteral("ZR4310"));
    info.setDeviceTxPower({1.0f, 2.0f});
    info.setDeviceTxPower({1.0f, 2.0f});
    info.setDeviceTxPower({1.0f});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // NaN never equals itself, so a comparison with the stored list always finds a change. The
    // power count is therefore 4: {1, 2}, {1}, and both NaN calls; only the repeated {1, 2} is
    // silent.
    info.setDeviceTxPower({nan});
    info.setDeviceTxPower({nan});
    // Going from invalid to 0.0 is a change, the repeat is not, and going back to invalid is the
    // second one.
    info.setDeviceTemperature(QVariant(0.0f));
    info.setDeviceTemperature(QVariant(0.0f));
    info.setDeviceTemperature(QVariant());
    EXPECT_EQ(name.count(), 1);
    EXPECT_EQ(power.count(), 4);
    EXPECT_EQ(temperature.count(), 2);
}

TEST(RadarDeviceInfo, AssignCopiesThroughSettersAndJsonRoundTrip)
{
    DeviceInfo source;
    source.setDeviceName(QStringLiteral("ZR4330"));
    source.setNumRxAntennas(4);
    source.setNumTxAntennas(2);
    source.setMaxRfFrequencyHz(61500000000ull);
    source.setDeviceTxPower({3.5f, 4.5f});
    source.setDeviceType(3);

    DeviceInfo copy;
    QSignalSpy firmware(&copy, &DeviceInfo::deviceFirmwareNameChanged);
    copy.assign(source);
    EXPECT_EQ(copy.deviceName(), QStringLiteral("ZR4330"));
    EXPECT_EQ(copy.deviceType(), 3u);
    // Both objects hold "N/A" as firmware name, so copying it changes nothing and must stay
    // silent.
    EXPECT_EQ(firmware.count(), 0);

    QJsonObject json;
    source.toJsonNode()->writeToJson(json);
    const QJsonObject node = json.value(QStringLiteral("device_info")).toObject();
    // 61500000000 exceeds 32 bits, but a JSON number is a double here and holds integers exactly
    // up to 2^53.
    EXPECT_EQ(node.value(QStringLiteral("max_rf_frequency_hz")).toDouble(), 61500000000.0);
    EXPECT_FALSE(node.contains(QStringLiteral("device_type")));

    DeviceInfo read;
    JSONConfigurationObject root;
    // The node stays tied to the object it came from, so parsing the root fills `read` itself.
    root.addChild(read.toJsonNode());
    ASSERT_EQ(root.parseJson(QJsonDocument(json).toJson()), QString());
    EXPECT_EQ(read.numRxAntennas(), 4);
    EXPECT_EQ(read.deviceTxPower(), (QVector<float>{3.5f, 4.5f}));
    EXPECT_EQ(read.maxRfFrequencyHz(), 61500000000ull);
}

TEST(RadarAntennas, BitsAndOneBasedNumbers)
{
    RadarAntennas antennas;
    // Antenna n is bit n - 1: numbers 2 and 3 set bits 1 and 2, giving 0b0110. get() takes the
    // zero-based bit instead, and answers false for a bit outside the mask.
    antennas.setFromIndexes({2, 3});
    EXPECT_EQ(antennas.mask(), 0b0110u);
    EXPECT_EQ(antennas.getEnabled(), (QVector<int>{2, 3}));
    EXPECT_TRUE(antennas.get(1));
    EXPECT_FALSE(antennas.get(0));
    EXPECT_FALSE(antennas.get(9));
    EXPECT_EQ(antennas.getNumberOfEnabled(), 2);
    // Only the low four bits are kept: 0xF1 becomes 0b0001, which is antenna 1.
    antennas.setMask(0xF1u);
    EXPECT_EQ(antennas.getEnabled(), (QVector<int>{1}));
}

TEST(RadarAntennas, ValidatorDecidesTheStoredMaskAndSignalsAlwaysCome)
{
    int calls = 0;
    // Keeps antenna 1 always on.
    RadarAntennas antennas(
        [&calls](std::bitset<4> bits)
        {
            ++calls;
            return bits.set(0);
        });
    QSignalSpy changed(&antennas, &RadarAntennas::antennasChanged);
    QSignalSpy gui(&antennas, &RadarAntennas::guiParamChanged);
    // Bit 2 is requested and the validator adds bit 0, so 0b0101 is stored.
    antennas.set(2, true);
    EXPECT_EQ(antennas.mask(), 0b0101u);
    antennas.set(5, true); // no such bit: nothing changes, still validated and signalled
    EXPECT_EQ(antennas.mask(), 0b0101u);
    // The request would leave 0b0100, but the validator puts bit 0 back. The mask ends as it was,
    // and the signals still come.
    antennas.set(0, false);
    EXPECT_EQ(antennas.mask(), 0b0101u);
    // Three calls for three set() calls: constructing the object does not run the validator.
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(changed.count(), 3);
    EXPECT_EQ(gui.count(), 3);
    EXPECT_EQ(changed.last().at(0).value<QVector<int>>(), (QVector<int>{1, 3}));

    RadarAntennas plain;
    plain.setBits(std::bitset<4>(0b1010));
    EXPECT_EQ(plain.mask(), 0b1010u);
    RadarAntennas other;
    other.assign(plain);
    EXPECT_TRUE(other == plain);
}

TEST(RadarAntennas, BadIndexListsDoNotCrash)
{
    RadarAntennas antennas;
    antennas.setFromIndexes({1});
    QSignalSpy changed(&antennas, &RadarAntennas::antennasChanged);
    antennas.setFromIndexes({1, 2, 3, 4, 1}); // five numbers: unchanged
    EXPECT_EQ(antennas.mask(), 0b0001u);
    // Only 4 is in the range 1 to 4, so bit 3 alone is set. The list replaces the old mask rather
    // than adding to it, which is why antenna 1 is gone.
    antennas.setFromIndexes({0, 4, 7, -1}); // out-of-range numbers are skipped
    EXPECT_EQ(antennas.mask(), 0b1000u);
    // The refused five-number list signalled too, although it left the mask alone.
    EXPECT_EQ(changed.count(), 2);
}
