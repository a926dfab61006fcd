// The SDK-derived chirp and frame parameters.

#include <Radar/FMCW/Common/Config/RadarDeviceParameters.h>

#include "ModelTestSupport.h"
#include "QtPrinting.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using ModelTest::load;
using ModelTest::write;

namespace
{
// Each field gets a value of its own, so a copy that reads from a neighbouring field is caught.
// The mode has to be one the JSON check accepts, because the same data is also written and loaded.
void fill(RadarDeviceParameters& p)
{
    p.setNumSamplesPerChirp(64);
    p.setNumChirpsPerFrame(32);
    p.setFrameRepetitionTimeS(0.1f);
    // 60 GHz in hertz exceeds the 32-bit maximum of 4294967295, hence the 64-bit literals.
    p.setLowerFrequencyHz(60000000000ull);
    p.setUpperFrequencyHz(61000000000ull);
    p.setChirpRepetitionTimeS(0.000391f);
    p.setPulseRepetitionTimeS(0.000782f);
    p.setMimoMode(QStringLiteral("tdm"));
    p.setChirpTime(0.000064f);
}
} // namespace

TEST(RadarDeviceParameters, SettersSignalOncePerChange)
{
    RadarDeviceParameters p;
    QSignalSpy upper(&p, &RadarDeviceParameters::upperFrequencyHzChanged);
    QSignalSpy chirpTime(&p, &RadarDeviceParameters::chirpTimeChanged);
    p.setUpperFrequencyHz(61000000000ull);
    p.setUpperFrequencyHz(61000000000ull);
    p.setChirpTime(0.5f);
    p.setChirpTime(0.5f);
    EXPECT_EQ(upper.count(), 1);
    EXPECT_EQ(chirpTime.count(), 1);
    // The default mode is an empty string, which the file check refuses; a mode must be set before
    // the parameters can be written and read back.
    EXPECT_EQ(p.mimoMode(), QString());
}

TEST(RadarDeviceParameters, AssignCopiesEachFieldFromItsOwnField)
{
    RadarDeviceParameters source;
    fill(source);
    RadarDeviceParameters copy;
    QSignalSpy samples(&copy, &RadarDeviceParameters::numSamplesPerChirpChanged);
    QSignalSpy mimo(&copy, &RadarDeviceParameters::mimoModeChanged);
    copy.assign(source);

    EXPECT_EQ(copy.numSamplesPerChirp(), 64u);
    EXPECT_EQ(copy.numChirpsPerFrame(), 32u);
    EXPECT_EQ(copy.frameRepetitionTimeS(), 0.1f);
    EXPECT_EQ(copy.lowerFrequencyHz(), 60000000000ull);
    EXPECT_EQ(copy.upperFrequencyHz(), 61000000000ull);
    EXPECT_EQ(copy.chirpRepetitionTimeS(), 0.000391f);
    EXPECT_EQ(copy.pulseRepetitionTimeS(), 0.000782f);
    EXPECT_EQ(copy.mimoMode(), QStringLiteral("tdm"));
    EXPECT_EQ(copy.chirpTime(), 0.000064f);
    EXPECT_EQ(samples.count(), 1);
    EXPECT_EQ(mimo.count(), 1);

    // Assigning equal values again must stay silent, so assign() has to keep the setters' rule of
    // signalling only changes.
    copy.assign(source);
    EXPECT_EQ(samples.count(), 1);
}

TEST(RadarDeviceParameters, JsonRoundTripAndMimoCheck)
{
    RadarDeviceParameters source;
    fill(source);
    const QJsonObject json = write(*source.toJsonNode());
    const QJsonObject members = json.value(QStringLiteral("radar_device_parameters")).toObject();
    EXPECT_EQ(members.keys(),
              QStringList({"chirp_repetition_time_s", "chirp_time", "frame_repetition_time_s",
                           "lower_frequency_hz", "mimo_mode", "num_chirps_per_frame", "num_samples_per_chirp",
                           "pulse_repetition_time_s", "upper_frequency_hz"}));
    // Read as a double because 61000000000 does not fit an int; a double represents it exactly.
    EXPECT_EQ(members.value(QStringLiteral("upper_frequency_hz")).toDouble(), 61000000000.0);

    RadarDeviceParameters loaded;
    ASSERT_EQ(load(loaded.toJsonNode(), json), QString());
    EXPECT_EQ(loaded.upperFrequencyHz(), 61000000000ull);
    EXPECT_EQ(loaded.mimoMode(), QStringLiteral("tdm"));
    EXPECT_EQ(loaded.chirpTime(), 0.000064f);

    // The check is case-sensitive and has no fallback: "tdm" loads, whereas "TDM", an empty text
    // and "on" are refused.
    for (const char* mode : {"TDM", "", "on"})
    {
        QJsonObject bad = members;
        bad.insert(QStringLiteral("mimo_mode"), QLatin1String(mode));
        RadarDeviceParameters target;
        // The initializer list forms a complete document with the single top-level key that the
        // tree expects.
        EXPECT_EQ(load(target.toJsonNode(), {{QStringLiteral("radar_device_parameters"), bad}}),
                  QStringLiteral("Field radar_device_parameters.mimo_mode validation error: Invalid value"))
            << mode;
        // The file also holds a valid sample count of 64. The 0 shows that one bad member keeps
        // the whole document from being assigned.
        EXPECT_EQ(target.numSamplesPerChirp(), 0u);
    }
}
