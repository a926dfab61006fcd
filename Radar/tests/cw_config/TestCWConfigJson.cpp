// The JSON form of a CW configuration and of the CW user settings: members,
// types, validators with their texts, and the user-settings node.

#include "CwConfigSignalsAndJson.h"

#include <Radar/Common/Config/RangeSpectrumUserSettings.h>
#include <Radar/Common/DeviceInfo.h>
#include <Radar/FMCW/CWMode/Config/RadarCWUserSettings.h>
#include <Radar/FMCW/CWMode/Config/RadarDeviceCWConfig.h>

#include <Core/JSONConfigurationObject.h>
#include <Core/JSONConfigurationValue.h>

#include <QJsonArray>

#include <gtest/gtest.h>

namespace
{
// Fits a board with at least three RX antennas and one TX antenna. Other tests start from this
// text and alter a member, so a refusal can be put down to that member alone.
const QByteArray validScene = R"({"cw_scene": {
    "center_frequency_Hz": 60500000000.0, "dac": 12, "duty_cycle": 40, "rx_num_samples": 512,
    "test_signal": {"mode": "Toggle DAC Value", "frequency": 1500.5},
    "baseband": {"gain_hp": 30, "cutoff_frequency": 160, "aaf_cutoff_frequency": 1000, "gain_amplifier": 15},
    "adc": {"sampling_time": 400, "num_of_conversions": "1 conversion", "oversampling_factor": "8x",
            "double_msb": true},
    "sampling_rate": 250000, "rx_antennas": [1, 3], "tx_antennas": [1]}})";

// Sets (or with an undefined value removes) the member at path.
QJsonObject withMember(QJsonObject object, QStringList path, const QJsonValue& value)
{
    // The path must hold at least one name. object and path are copies, so taking a name off and
    // editing members leave the caller's data alone. For {"cw_scene", "dac"} the outer call takes
    // "cw_scene" and the inner one is left with "dac".
    const QString key = path.takeFirst();
    if (path.isEmpty())
    {
        if (value.isUndefined())
            object.remove(key);
        else
            object.insert(key, value);
    }
    else
    {
        // toObject() returns a copy, so the altered child has to be inserted again under its key.
        // A member that is absent or not an object reads as an empty object, and the steps to the
        // target are then created.
        object.insert(key, withMember(object.value(key).toObject(), path, value));
    }
    return object;
}

// Holds one configuration over a board whose antenna counts a test may change. Writing and reading
// go through a node from toJsonNode(), which acts on config itself.
class CWConfigurationJson : public ::testing::Test
{
protected:
    CWConfigurationJson()
    {
        // Antenna lists count from 1: with these values RX 1 to 3 and TX 1 pass, while RX 4 and TX
        // 2 are refused.
        info.setNumRxAntennas(3);
        info.setNumTxAntennas(1);
    }

    QString load(const QJsonObject& document)
    {
        auto root = config.toJsonNode();
        return root->parseJson(QJsonDocument(document).toJson());
    }

    // Declared before config, which is given its address: members are built in this order and
    // destroyed in reverse, so the pointer holds for config's whole life.
    DeviceInfo info;
    RadarDeviceCWConfig config{&info};
};
} // namespace

TEST_F(CWConfigurationJson, WritesOneSceneObjectWithTenTypedMembers)
{
    config.params()->setRfCenterFrequency(60.5e9f);
    config.params()->setDac(12);
    config.params()->setDutyCycle(40);
    config.params()->setRxNumSamples(512);
    config.params()->setTestSignalMode(QStringLiteral("Toggle DAC Value"));
    config.params()->setTestSignalFrequency(1500.5f);
    config.params()->setBasebandGainHighPass(30);
    config.params()->setBasebandHpCutoffFreq(160);
    config.params()->setBasebandAafCutoffFreq(1000);
    config.params()->setBasebandGainAmplifier(15);
    config.params()->setAdcSamplingTime(400);
    config.params()->setAdcNumOfConversions(QStringLiteral("1 conversion"));
    config.params()->setAdcOversamplingFactor(QStringLiteral("8x"));
    config.params()->setAdcDoubleMSB(true);
    config.params()->setSamplingRate(250000);
    // Bit 0 stands for antenna 1, so 0b101 becomes the list [1, 3] in the JSON.
    config.rxAntennas()->setMask(0b101);
    config.txAntennas()->setMask(0b1);

    auto root = config.toJsonNode();
    EXPECT_EQ(root->name(), QStringLiteral("cw_configuration"));
    QJsonObject written;
    root->writeChildrenToJson(written);

    // Floats of this size lie 4096 apart, so 60.5e9f is really 60500000768 and would not equal the
    // 60500000000 of the text. The other fraction, 1500.5, is exact as a float and needs no such
    // replacement.
    QJsonObject expected = jsonObject(validScene);
    // The frequency is a float widened to double.
    expected = withMember(expected, {"cw_scene", "center_frequency_Hz"}, static_cast<double>(60.5e9f));
    EXPECT_EQ(written, expected) << QJsonDocument(written).toJson().toStdString();
    EXPECT_EQ(written.keys(), QStringList{"cw_scene"});
    EXPECT_EQ(written.value("cw_scene").toObject().size(), 10);
}

TEST_F(CWConfigurationJson, ReadsEveryMember)
{
    ASSERT_EQ(load(jsonObject(validScene)), QString());
    const RadarCWParams& p = *config.params();
    EXPECT_EQ(p.rfCenterFrequency(), 60.5e9f);
    EXPECT_EQ(p.dac(), 12u);
    EXPECT_EQ(p.dutyCycle(), 40u);
    EXPECT_EQ(p.rxNumSamples(), 512u);
    EXPECT_EQ(p.testSignalMode(), QStringLiteral("Toggle DAC Value"));
    EXPECT_EQ(p.testSignalFrequency(), 1500.5f);
    EXPECT_EQ(p.basebandGainHighPass(), 30u);
    EXPECT_EQ(p.basebandHpCutoffFreq(), 160u);
    EXPECT_EQ(p.basebandAafCutoffFreq(), 1000u);
    EXPECT_EQ(p.basebandGainAmplifier(), 15u);
    EXPECT_EQ(p.adcSamplingTime(), 400u);
    EXPECT_EQ(p.adcNumOfConversions(), QStringLiteral("1 conversion"));
    EXPECT_EQ(p.adcOversamplingFactor(), QStringLiteral("8x"));
    EXPECT_TRUE(p.adcDoubleMSB());
    EXPECT_EQ(p.samplingRate(), 250000u);
    EXPECT_EQ(config.rxAntennas()->getEnabled(), (QVector<int>{1, 3}));
    EXPECT_EQ(config.txAntennas()->getEnabled(), (QVector<int>{1}));
}

TEST_F(CWConfigurationJson, RefusedValuesNameTheFieldAndChangeNothing)
{
    // path is relative to cw_scene; the loop prepends that name. An undefined value takes the
    // member out of the document, which leads to the texts about mandatory fields.
    struct Case
    {
        QStringList path;
        QJsonValue value;
        QString error;
    };
    const QString invalid = QStringLiteral("Field cw_scene.%1 validation error: %2");
    // Zero is refused for the centre frequency, but only values below zero for the test signal
    // frequency. 101 is the first whole number past the duty cycle range, and RX antennas 0 and 4
    // lie just outside 1 to 3.
    const std::vector<Case> cases{
        {{"center_frequency_Hz"}, 0, invalid.arg("center_frequency_Hz", "Value must be greater than 0")},
        {{"center_frequency_Hz"}, -5.0, invalid.arg("center_frequency_Hz", "Value must be greater than 0")},
        {{"test_signal", "frequency"},
         -1.0,
         invalid.arg("test_signal.frequency", "Value must be greater or equal 0")},
        {{"duty_cycle"}, 101, invalid.arg("duty_cycle", "Value 101 not in expected range: [0 - 100]")},
        {{"test_signal", "mode"}, "off", invalid.arg("test_signal.mode", "Invalid value: off")},
        {{"adc", "num_of_conversions"},
         "2 conversions",
         invalid.arg("adc.num_of_conversions", "Invalid value: 2 conversions")},
        {{"adc", "oversampling_factor"}, "16x", invalid.arg("adc.oversampling_factor", "Invalid value: 16x")},
        {{"adc", "sampling_time"}, 75, invalid.arg("adc.sampling_time", "Invalid value: 75")},
        {{"baseband", "gain_hp"}, 24, invalid.arg("baseband.gain_hp", "Invalid value: 24")},
        {{"baseband", "cutoff_frequency"},
         100,
         invalid.arg("baseband.cutoff_frequency", "Invalid value: 100")},
        {{"baseband", "aaf_cutoff_frequency"},
         800,
         invalid.arg("baseband.aaf_cutoff_frequency", "Invalid value: 800")},
        {{"baseband", "gain_amplifier"}, 7, invalid.arg("baseband.gain_amplifier", "Invalid value: 7")},
        {{"rx_antennas"}, QJsonArray{}, invalid.arg("rx_antennas", "Array is empty")},
        {{"rx_antennas"}, QJsonArray{1, 4}, invalid.arg("rx_antennas", "Invalid RX antenna index: 4")},
        {{"rx_antennas"}, QJsonArray{0}, invalid.arg("rx_antennas", "Invalid RX antenna index: 0")},
        {{"tx_antennas"}, QJsonArray{}, invalid.arg("tx_antennas", "Array is empty")},
        {{"tx_antennas"}, QJsonArray{3}, invalid.arg("tx_antennas", "Invalid TX antenna index: 3")},
        {{"tx_antennas"},
         QJsonValue(QJsonValue::Undefined),
         "Mandatory field cw_scene.tx_antennas is missing"},
        {{"adc", "double_msb"},
         QJsonValue(QJsonValue::Undefined),
         "Mandatory field cw_scene.adc.double_msb is missing"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path.join('.').toStdString());
        // A new configuration serves both to reset config before each case and as the reference
        // after it, so nothing left by an earlier case can hide or cause a difference.
        RadarDeviceCWConfig untouched(&info);
        config.assign(untouched);
        QStringList path = c.path;
        path.prepend(QStringLiteral("cw_scene"));
        EXPECT_EQ(load(withMember(jsonObject(validScene), path, c.value)), c.error);
        EXPECT_FALSE(config != untouched);
        // The document carries a valid dac of 12, yet the default 1 stays: a refused document is
        // not taken in part.
        EXPECT_EQ(config.params()->dac(), 1u);
    }

    // A negative number never reaches an unsigned member.
    const QString negative = load(withMember(jsonObject(validScene), {"cw_scene", "dac"}, -1));
    // The message speaks of a type error, not a validation error: -1 fails as a type before a
    // range matters. Only the start is compared, so the rest of the text is not pinned.
    EXPECT_TRUE(negative.startsWith(QStringLiteral("Field cw_scene.dac type error")))
        << negative.toStdString();
}

// The lists are checked against the board connected last; before any board
// every list is refused.
TEST_F(CWConfigurationJson, AntennaListsFollowTheCountsAtValidationTime)
{
    // A DeviceInfo on which no counts were set accepts no antenna. Both lists of validScene are
    // wrong for it, and the RX list is the one reported.
    DeviceInfo empty;
    RadarDeviceCWConfig unconnected(&empty);
    auto root = unconnected.toJsonNode();
    EXPECT_EQ(root->parseJson(validScene),
              QStringLiteral("Field cw_scene.rx_antennas validation error: Invalid RX antenna index: 1"));

    // The same document is refused and then accepted. In between only the count in info changes,
    // not config, so the check must not rely on the count config was built with.
    const QJsonObject twoTx = withMember(jsonObject(validScene), {"cw_scene", "tx_antennas"}, QJsonArray{2});
    EXPECT_EQ(load(twoTx),
              QStringLiteral("Field cw_scene.tx_antennas validation error: Invalid TX antenna index: 2"));
    info.setNumTxAntennas(2);
    EXPECT_EQ(load(twoTx), QString());
    EXPECT_EQ(config.txAntennas()->getEnabled(), (QVector<int>{2}));
}

TEST(RadarCWUserSettings, DefaultsAndSettingsNode)
{
    RangeSpectrumUserSettings rangeSpectrum;
    RadarCWUserSettings settings(&rangeSpectrum);
    EXPECT_EQ(settings.rangeSpectrum(), &rangeSpectrum);
    EXPECT_EQ(settings.loggingConfiguration()->loggingFileName(), QStringLiteral("CWmode_datalog"));
    EXPECT_TRUE(settings.loggingConfiguration()->isCustomFileName());
    EXPECT_EQ(settings.loggingConfiguration()->loggingPath(), LoggingConfiguration().loggingPath());
    EXPECT_EQ(settings.timeDomain()->axisYMin(), -1.0f);
    EXPECT_EQ(settings.timeDomain()->axisYMax(), 1.0f);

    // The node shares "radar" with the other modes' members.
    int common = 3;
    // The lambdas below hold common by reference, so it is declared before root and outlives the
    // node.
    JSONConfigurationObject root;
    // Both children are called "radar". Writing has to merge them into one object and parsing has
    // to offer that object to both, or one would lose its members.
    root.addChild(settings.toJsonNode());
    auto other = std::make_unique<JSONConfigurationObject>(QStringLiteral("radar"));
    other->addChild(std::make_unique<JSONConfigurationValue<int>>(
        QStringLiteral("common"), [&common](const int& v) { common = v; }, [&common] { return common; },
        [](const int&) { return QString(); }));
    root.addChild(std::move(other));

    QJsonObject written;
    root.writeChildrenToJson(written);
    const QJsonObject expected{
        {"radar",
         QJsonObject{
             {"common", 3},
             {"cw_mode", QJsonObject{{"loggingFileName", "CWmode_datalog"},
                                     {"loggingPath", settings.loggingConfiguration()->loggingPath()},
                                     {"time_domain", QJsonObject{{"axisYMax", 1.0}, {"axisYMin", -1.0}}}}}}}};
    EXPECT_EQ(written, expected) << QJsonDocument(written).toJson().toStdString();

    // An empty file name is accepted, and a path with a space is kept as it is. 0.5 and -0.25 have
    // exact float values, so they can be compared for equality.
    ASSERT_EQ(root.parseJson(
                  R"({"radar": {"common": 4, "cw_mode": {"loggingFileName": "", "loggingPath": "/tmp/x y",
                                   "time_domain": {"axisYMax": 0.5, "axisYMin": -0.25}}}})"),
              QString());
    EXPECT_EQ(settings.loggingConfiguration()->loggingFileName(), QString());
    EXPECT_EQ(settings.loggingConfiguration()->loggingPath(), QStringLiteral("/tmp/x y"));
    EXPECT_EQ(settings.timeDomain()->axisYMax(), 0.5f);
    EXPECT_EQ(settings.timeDomain()->axisYMin(), -0.25f);
    EXPECT_EQ(common, 4);
}
