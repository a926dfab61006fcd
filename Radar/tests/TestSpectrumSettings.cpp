/*
 * Checks the settings behind the spectrum and time domain charts: how the FFT size follows the
 * sample count, what is copied into the SDK's records, and what survives a trip through JSON. The
 * JSON tests write a settings object's node to JSON, change it where needed and parse it back
 * through a root object, which returns an error text or an empty string. Refused input must leave
 * the settings as they were. The axis test checks that change signals fire on real changes alone.
 */
#include <Radar/Common/Config/MathAxis.h>
#include <Radar/Common/Config/RangeSpectrumUserSettings.h>
#include <Radar/Common/Config/TimeDomainUserSettings.h>

#include <Core/JSONConfigurationObject.h>

#include "QtPrinting.h"
#include <QJsonDocument>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace
{
// Takes the node by reference, so callers can pass a dereferenced temporary from toJsonNode(); it
// lives until the full expression ends.
QJsonObject write(IJSONConfigurationNode& node)
{
    QJsonObject json;
    node.writeToJson(json);
    return json;
}

// The root takes over the node and both are gone on return, while the parsed values stay in the
// settings object the node came from. That object must therefore outlive the call. The JSON is
// turned into text first, so it goes through the real parser.
QString load(std::unique_ptr<IJSONConfigurationNode> node, const QJsonObject& json)
{
    JSONConfigurationObject root;
    root.addChild(std::move(node));
    return root.parseJson(QJsonDocument(json).toJson());
}
} // namespace

TEST(RadarRangeSpectrumSettings, DefaultsAndReset)
{
    RangeSpectrumUserSettings settings;
    EXPECT_EQ(settings.fftConfig()->size(), 256u);
    EXPECT_EQ(settings.fftConfig()->window()->size(), 256u);
    EXPECT_EQ(settings.fftConfig()->type(), QStringLiteral("FFT_TYPE_R2C"));
    EXPECT_EQ(settings.fftConfig()->window()->type(), QStringLiteral("Blackmann Harris"));
    EXPECT_TRUE(settings.fftConfig()->meanRemoval());
    EXPECT_FALSE(settings.isLinearFftMagnitude());
    EXPECT_FLOAT_EQ(settings.threshold(), 1e-6f);

    // The reset restores the FFT size but keeps the window at the 100 samples just set, because
    // the window has to match the data and not a default.
    settings.setNumSamples(100, 32);
    settings.resetToDefault();
    EXPECT_EQ(settings.fftConfig()->size(), 256u);
    EXPECT_EQ(settings.fftConfig()->window()->size(), 100u);
}

TEST(RadarRangeSpectrumSettings, SampleCountAdaptsFftAndWindow)
{
    struct Case
    {
        uint32_t fftBefore;
        uint32_t samples;
        uint32_t fftAfter;
    };
    // A size of 512 is four times 128 samples and stays, but it is more than four times 100 and
    // drops to 128, the next power of two. Sizes below the sample count grow: 64 to 128 for 128
    // samples, 256 to 1024 for 1000. Zero samples leave the size alone, and 2 samples keep 16.
    const std::vector<Case> cases{{512, 128, 512}, {512, 100, 128}, {64, 128, 128},
                                  {256, 0, 256},   {16, 2, 16},     {256, 1000, 1024}};
    for (const Case& c : cases)
    {
        RangeSpectrumUserSettings settings;
        settings.fftConfig()->setSize(c.fftBefore);
        settings.setNumSamples(c.samples, 1);
        EXPECT_EQ(settings.fftConfig()->size(), c.fftAfter) << c.samples;
        EXPECT_EQ(settings.fftConfig()->window()->size(), c.samples);
        EXPECT_EQ(settings.numSamples(), c.samples);
    }
    // The linear flag is set before the sample count, and the scale type must still agree with it
    // afterwards.
    RangeSpectrumUserSettings linear;
    linear.setIsLinearFftMagnitude(true);
    linear.setNumSamples(64, 8);
    EXPECT_EQ(linear.outputScaleType(), QStringLiteral("SCALE_TYPE_LINEAR"));
}

TEST(RadarRangeSpectrumSettings, OptimalFftSize)
{
    RangeSpectrumUserSettings settings;
    settings.setNumSamples(64, 1);
    // For 64 samples, 64 and 256 are accepted. 512 is more than four times the sample count, and
    // 32 is too short to hold the samples.
    EXPECT_TRUE(settings.checkOptimalSettings(64));
    EXPECT_TRUE(settings.checkOptimalSettings(256));
    EXPECT_FALSE(settings.checkOptimalSettings(512));
    EXPECT_FALSE(settings.checkOptimalSettings(32));
    // Without samples a size of 0 passes and 16 does not.
    settings.setNumSamples(0, 1);
    EXPECT_TRUE(settings.checkOptimalSettings(0));
    EXPECT_FALSE(settings.checkOptimalSettings(16));
}

TEST(RadarRangeSpectrumSettings, CopyToSdkRecordWithFallbacksForUnknownTexts)
{
    RangeSpectrumUserSettings settings;
    settings.setNumSamples(128, 16);
    // Starts zeroed, so a field that copyTo left out would show up as 0 in the checks below.
    qdx_RS_Config_t config{};
    settings.copyTo(config);
    EXPECT_EQ(config.output_scale_type, 20u);
    EXPECT_EQ(config.fft_config.fft_type, 1u);
    EXPECT_EQ(config.fft_config.fft_size, 256u);
    EXPECT_EQ(config.fft_config.window.type, 2u);
    EXPECT_EQ(config.fft_config.window.size, 128u);
    EXPECT_EQ(config.fft_config.mean_removal, 1u);
    EXPECT_EQ(config.num_chirps, 16u);

    // The window text "blackman" is copied as 4, not as the 2 of the default "Blackmann Harris".
    // The empty FFT type and the scale "dB" give the same numbers as the defaults did.
    settings.fftConfig()->window()->setType(QStringLiteral("blackman"));
    settings.fftConfig()->setType(QString());
    settings.setOutputScaleType(QStringLiteral("dB"));
    settings.copyTo(config);
    EXPECT_EQ(config.fft_config.window.type, 4u);
    EXPECT_EQ(config.fft_config.fft_type, 1u);
    EXPECT_EQ(config.output_scale_type, 20u);
}

TEST(RadarRangeSpectrumSettings, WhatTheProgramStoresReadsBack)
{
    // Sample counts the modes set (CW boards deliver 2 samples, large FMCW
    // configurations 2048) and the largest FFT size the options offer.
    for (uint32_t samples : {0u, 2u, 100u, 2048u})
    {
        RangeSpectrumUserSettings stored;
        stored.setNumSamples(samples, 1);
        // 2048 samples are paired with 4096; the other counts keep the size that setNumSamples
        // settled on.
        stored.fftConfig()->setSize(samples == 2048 ? 4096 : stored.fftConfig()->size());
        stored.setAxisYMax(-20.0f);
        stored.setIsPolygonLineType(true);
        const QJsonObject json = write(*stored.toJsonNode());

        // A fresh object still has the defaults, so the values checked below must have come from
        // the JSON. Zero samples must read back as well, although the FFT size itself has a lower
        // limit of 2.
        RangeSpectrumUserSettings read;
        ASSERT_EQ(load(read.toJsonNode(), json), QString()) << samples;
        EXPECT_EQ(read.fftConfig()->size(), stored.fftConfig()->size());
        EXPECT_EQ(read.fftConfig()->window()->size(), samples);
        EXPECT_FLOAT_EQ(read.axisYMax(), -20.0f);
        EXPECT_TRUE(read.isPolygonLineType());
    }
}

TEST(RadarRangeSpectrumSettings, ValidatorsRefuseBadValuesAndAssignNothing)
{
    struct Case
    {
        const char* path;
        QJsonValue value;
        QString error;
    };
    // The paths are relative to range_spectrum, while the error texts give the full path. Sizes 1
    // and 16384 lie on either side of the accepted range of 2 to 8192.
    const std::vector<Case> cases{
        {"fft_config.size", 1,
         "Field range_spectrum.fft_config.size validation error: "
         "Value 1 not in expected range: [2 - 8192]"},
        {"fft_config.size", 16384,
         "Field range_spectrum.fft_config.size validation error: "
         "Value 16384 not in expected range: [2 - 8192]"},
        {"fft_config.type", "FFT",
         "Field range_spectrum.fft_config.type validation error: Invalid type: FFT"},
        {"fft_config.window_config.type", "Kaiser",
         "Field range_spectrum.fft_config.window_config.type validation error: Invalid value: Kaiser"},
        {"output_scale_type", "LOG",
         "Field range_spectrum.output_scale_type validation error: Invalid value: LOG"},
    };
    for (const Case& c : cases)
    {
        RangeSpectrumUserSettings settings;
        // Starting from the object's own complete JSON leaves the field under test as the one
        // invalid value.
        QJsonObject json = write(*settings.toJsonNode());
        QJsonObject spectrum = json.value("range_spectrum").toObject();
        QJsonObject fft = spectrum.value("fft_config").toObject();
        QJsonObject window = fft.value("window_config").toObject();
        const QString path = QString::fromLatin1(c.path);
        // A valid change that travels with the bad one. If the maximum were 7 afterwards, part of
        // a refused document would have been applied.
        spectrum.insert("axis_y_max", 7.0);
        if (path == "fft_config.size")
            fft.insert("size", c.value);
        else if (path == "fft_config.type")
            fft.insert("type", c.value);
        else if (path == "output_scale_type")
            spectrum.insert("output_scale_type", c.value);
        else
            window.insert("type", c.value);
        // toObject() returns copies, so the edits must be put back from the inside out: window
        // into FFT, FFT into spectrum, spectrum into the root. In another order an outer object
        // would keep the old inner one.
        fft.insert("window_config", window);
        spectrum.insert("fft_config", fft);
        json.insert("range_spectrum", spectrum);

        EXPECT_EQ(load(settings.toJsonNode(), json), c.error);
        EXPECT_FLOAT_EQ(settings.axisYMax(), 0.0f);
    }
}

TEST(RadarTimeDomainSettings, RangeIsValidated)
{
    TimeDomainUserSettings settings(0.0f, 1.0f);
    // Attached before the load, so it catches the one signal expected for the change to 0.5.
    QSignalSpy maxChanged(&settings, &TimeDomainUserSettings::axisYMaxChanged);
    const QJsonObject good{{"time_domain", QJsonObject{{"axisYMax", 0.5}, {"axisYMin", -1.0}}}};
    ASSERT_EQ(load(settings.toJsonNode(), good), QString());
    EXPECT_FLOAT_EQ(settings.axisYMax(), 0.5f);
    EXPECT_FLOAT_EQ(settings.axisYMin(), -1.0f);
    EXPECT_EQ(maxChanged.count(), 1);

    // 1.5 exceeds the upper limit of 1, so the load reports the field and the earlier 0.5 must
    // remain.
    const QJsonObject bad{{"time_domain", QJsonObject{{"axisYMax", 1.5}, {"axisYMin", 0.0}}}};
    EXPECT_EQ(load(settings.toJsonNode(), bad),
              "Field time_domain.axisYMax validation error: Value 1.5 not in expected range: [-1 - 1]");
    EXPECT_FLOAT_EQ(settings.axisYMax(), 0.5f);
}

TEST(RadarMathAxis, CopyFromSdkAxis)
{
    MathAxis axis;
    QSignalSpy step(&axis, &MathAxis::stepChanged);
    // The first copy changes the step to 0.5 and signals. The second brings the same values and
    // stays silent, and the null pointer is ignored, so the count ends at 1 and the values stay.
    const qdx_Math_Axis_Spec_s axisSpan{0.0f, 10.0f, 0.5f};
    axis.copyFrom(&axisSpan);
    axis.copyFrom(&axisSpan);
    axis.copyFrom(nullptr);
    EXPECT_FLOAT_EQ(axis.max(), 10.0f);
    EXPECT_FLOAT_EQ(axis.step(), 0.5f);
    EXPECT_EQ(step.count(), 1);
}
