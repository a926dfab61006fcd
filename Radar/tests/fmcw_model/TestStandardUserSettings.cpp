// The standard mode's user settings: chirp list, range-Doppler settings,
// recording and playback options and the "standard_mode" section.

#include <Radar/FMCW/Common/Config/RadarUserSettings.h>

#include "ModelTestSupport.h"
#include "QtPrinting.h"

#include <QJsonArray>
#include <QSignalSpy>

#include <gtest/gtest.h>

using ModelTest::load;
using ModelTest::write;

namespace
{
// The settings are built on pointers to the other two members. Members are constructed in
// declaration order and destroyed in reverse, so settings must stay last for those pointers to be
// valid throughout its life.
class RadarStandardUserSettings : public ::testing::Test
{
protected:
    RangeSpectrumUserSettings rangeSpectrum;
    TimeDomainUserSettings timeDomain{0.0f, 1.0f};
    RadarUserSettings settings{&rangeSpectrum, &timeDomain};
};
} // namespace

TEST_F(RadarStandardUserSettings, Defaults)
{
    EXPECT_EQ(settings.timeDomainCurrentChirps(), QStringLiteral("1"));
    EXPECT_EQ(settings.timeDomainChirpsDisplayedNum(), 1);
    EXPECT_EQ(settings.timeDomainChirps(), QVector<int>({1}));
    EXPECT_EQ(settings.rangeSpectrum(), &rangeSpectrum);
    EXPECT_EQ(settings.timeDomain(), &timeDomain);
    EXPECT_EQ(settings.playback()->playbackSpeed(), 1);
    EXPECT_FALSE(settings.recording()->applicationOutput());
    EXPECT_FALSE(settings.recording()->txtFile());

    const RangeDopplerUserSettings* rd = settings.rangeDoppler();
    // Antenna indexes count from zero, so the default 2 stands for Rx antenna 3, while Tx index 0
    // stands for antenna 1.
    EXPECT_EQ(rd->currentRxIndex(), 2);
    EXPECT_EQ(rd->currentTxIndex(), 0);
    EXPECT_EQ(rd->colorThreshold(), -90);
    EXPECT_FLOAT_EQ(rd->threshold(), 1e-6f);
    EXPECT_EQ(rd->outputScaleType(), QStringLiteral("SCALE_TYPE_DECIBEL_20LOG"));
    EXPECT_EQ(rd->rangeFft()->size(), 256u);
    EXPECT_EQ(rd->rangeFft()->type(), QStringLiteral("FFT_TYPE_R2C"));
    EXPECT_TRUE(rd->rangeFft()->meanRemoval());
    EXPECT_TRUE(rd->rangeFft()->normalizedWindow());
    EXPECT_EQ(rd->rangeFft()->window()->type(), QStringLiteral("Blackmann Harris"));
    EXPECT_EQ(rd->rangeFft()->window()->size(), 256u);
    EXPECT_EQ(rd->rangeFft()->window()->attenuationDB(), 0.0f);
    EXPECT_EQ(rd->dopplerFft()->type(), QStringLiteral("FFT_TYPE_C2C"));
    EXPECT_EQ(rd->dopplerFft()->window()->type(), QStringLiteral("Chebyshev"));
    EXPECT_EQ(rd->dopplerFft()->window()->attenuationDB(), 100.0f);
    EXPECT_EQ(rd->dopplerFft()->window()->scale(), 1.0f);
    EXPECT_EQ(rd->dopplerFft()->size(), 256u);
}

// Commas separate entries, and a range gives numbers only when its end is above its start, so
// "4-2" and "3-3" give none. Empty entries are skipped. Text that is not a number reads as 0: "x"
// gives 0, "-3" runs from 0 to 3, and "5-" becomes 5 to 0 and gives nothing. A third part is
// ignored, so "2-4-9" is 2 to 4.
TEST_F(RadarStandardUserSettings, ChirpListParsing)
{
    struct Case
    {
        const char* text;
        QVector<int> chirps;
    };
    const Case cases[] = {
        {"1,3-5", {1, 3, 4, 5}},
        {"2,4-6", {2, 4, 5, 6}},
        {"4-2", {}},
        {"3-3", {}},
        {"1,,2", {1, 2}},
        {"x", {0}},
        {"", {}},
        {"2-4-9", {2, 3, 4}},
        {"-3", {0, 1, 2, 3}},
        {"5-", {}},
        {"1-3,7", {1, 2, 3, 7}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RadarUserSettings::parseChirpList(QLatin1String(c.text)), c.chirps) << c.text;

    // A stray range from a settings file cannot exhaust memory.
    EXPECT_LE(RadarUserSettings::parseChirpList(QStringLiteral("1-2147483647")).size(), 65536);
}

// Setting the text also reparses the list and updates the count, here from 1 to 4. Each signal
// belongs to a real change, so repeating the same text must leave both spies at one.
TEST_F(RadarStandardUserSettings, SettingTheChirpTextSignalsOnce)
{
    QSignalSpy text(&settings, &IRadarUserSettings::timeDomainCurrentChirpsChanged);
    QSignalSpy count(&settings, &IRadarUserSettings::timeDomainChirpsDisplayedNumChanged);
    settings.setTimeDomainCurrentChirps(QStringLiteral("2,4-6"));
    EXPECT_EQ(settings.timeDomainChirpsList(), QVector<int>({2, 4, 5, 6}));
    EXPECT_EQ(settings.timeDomainChirpsDisplayedNum(), 4);
    settings.setTimeDomainCurrentChirps(QStringLiteral("2,4-6"));
    EXPECT_EQ(text.count(), 1);
    EXPECT_EQ(count.count(), 1);
    // Reads through Qt's property system, where the name is looked up at run time: renaming the
    // property would still compile and only fail here.
    EXPECT_EQ(settings.property("timeDomainCurrentChirps").toString(), QStringLiteral("2,4-6"));
}

// The update calls take antenna numbers counted from 1, while the current and active indexes count
// from 0. Antennas {1, 3} therefore become indexes {0, 2}.
TEST_F(RadarStandardUserSettings, ActiveAntennasAndSwitching)
{
    RangeDopplerUserSettings rd;
    QSignalSpy rx(&rd, &RangeDopplerUserSettings::isCurrentRxIndexChanged);
    QSignalSpy tx(&rd, &RangeDopplerUserSettings::isCurrentTxIndexChanged);

    // Moves off the default index 2, which is the first of the Rx signals counted below.
    rd.setCurrentRxIndex(1);
    rd.updateRxActiveIndexes({2}); // antenna 2 is index 1: stays
    EXPECT_EQ(rd.currentRxIndex(), 1);
    rd.updateRxActiveIndexes({1, 3}); // index 1 gone: moves to the first
    EXPECT_EQ(rd.currentRxIndex(), 0);
    EXPECT_EQ(rd.activeRxIndexes(), QVector<int>({0, 2}));
    // With no active antenna the index is kept, not reset to an invalid value, and no signal is
    // sent. The two signals so far are 2 to 1 and 1 to 0.
    rd.updateRxActiveIndexes({});
    EXPECT_EQ(rd.currentRxIndex(), 0);
    EXPECT_EQ(rx.count(), 2);

    rd.updateRxActiveIndexes({1, 3});
    rd.updateTxActiveIndexes({1, 2});
    EXPECT_EQ(rd.currentTxIndex(), 0);
    // With two Rx antennas active the switch walks the active Rx list and wraps round, 0 to 2 and
    // back to 0. The Tx index stays put although two Tx antennas are active as well.
    rd.switchToAnotherAntenna();
    EXPECT_EQ(rd.currentRxIndex(), 2);
    rd.switchToAnotherAntenna();
    EXPECT_EQ(rd.currentRxIndex(), 0);
    EXPECT_EQ(rx.count(), 4);

    // With one Rx antenna the Tx antenna changes instead; with one of each nothing.
    rd.updateRxActiveIndexes({1});
    rd.switchToAnotherAntenna();
    EXPECT_EQ(rd.currentTxIndex(), 1);
    // Antenna 2 is index 1, which is already current, so neither this update nor the switch after
    // it adds a Tx signal.
    rd.updateTxActiveIndexes({2});
    rd.switchToAnotherAntenna();
    EXPECT_EQ(rd.currentRxIndex(), 0);
    EXPECT_EQ(rd.currentTxIndex(), 1);
    EXPECT_EQ(tx.count(), 1);
}

// A count that is not a power of two sets the FFT size to the next one, even if that shrinks it:
// 100 samples turn 256 into 128, and 3 chirps turn 256 into 4. A power of two only raises a size
// that is too small: 128 samples turn 64 into 128 but leave 512 alone. A count of zero leaves the
// size as it was.
TEST_F(RadarStandardUserSettings, FftSizesFollowTheConfiguration)
{
    struct Case
    {
        uint32_t samples;
        uint32_t chirps;
        uint32_t rangeBefore;
        uint32_t dopplerBefore;
        uint32_t rangeAfter;
        uint32_t dopplerAfter;
    };
    const Case cases[] = {
        {100, 32, 256, 256, 128, 256}, {128, 64, 64, 32, 128, 64}, {128, 64, 512, 512, 512, 512},
        {4, 3, 256, 256, 256, 4},      {0, 0, 256, 256, 256, 256},
    };
    for (const Case& c : cases)
    {
        RangeDopplerUserSettings rd;
        rd.rangeFft()->setSize(c.rangeBefore);
        rd.dopplerFft()->setSize(c.dopplerBefore);
        rd.setNumSamples(c.samples, c.chirps);
        EXPECT_EQ(rd.rangeFft()->size(), c.rangeAfter) << c.samples;
        EXPECT_EQ(rd.dopplerFft()->size(), c.dopplerAfter) << c.chirps;
        // The window follows the raw count and not the padded FFT size: 100 samples give a window
        // of 100 beside an FFT of 128.
        EXPECT_EQ(rd.rangeFft()->window()->size(), c.samples);
        EXPECT_EQ(rd.dopplerFft()->window()->size(), c.chirps);
    }

    RangeDopplerUserSettings rd;
    rd.setNumSamples(128, 32);
    // Against 128 samples and 32 chirps, the same values and four times as many pass, while half
    // and eight times as many fail. The failing calls change one argument at a time, so each limit
    // is tested on its own.
    EXPECT_TRUE(rd.checkOptimalSettings(128, 32));
    EXPECT_TRUE(rd.checkOptimalSettings(512, 128));
    EXPECT_FALSE(rd.checkOptimalSettings(64, 32));
    EXPECT_FALSE(rd.checkOptimalSettings(1024, 32));
    EXPECT_FALSE(rd.checkOptimalSettings(128, 16));
    EXPECT_FALSE(rd.checkOptimalSettings(128, 256));
    EXPECT_FALSE(rd.checkOptimalSettings(-1, 32));

    // Defaults follow the configuration; the scale type stays as chosen.
    rd.setColorThreshold(-40);
    rd.setOutputScaleType(QStringLiteral("SCALE_TYPE_LINEAR"));
    rd.rangeFft()->setMeanRemoval(false);
    rd.resetToDefault();
    EXPECT_EQ(rd.colorThreshold(), -90);
    EXPECT_EQ(rd.rangeFft()->size(), 256u);
    // The range window keeps the 128 of the last setNumSamples call; a fresh object would have 256
    // here.
    EXPECT_EQ(rd.rangeFft()->window()->size(), 128u);
    EXPECT_EQ(rd.dopplerFft()->window()->size(), 32u);
    EXPECT_TRUE(rd.rangeFft()->meanRemoval());
    EXPECT_EQ(rd.outputScaleType(), QStringLiteral("SCALE_TYPE_LINEAR"));
}

// copyTo turns the readable names into the numbers the SDK record holds, for example R2C into 1,
// C2C into 2, Blackmann Harris into 2 and Chebyshev into 3.
TEST_F(RadarStandardUserSettings, RangeDopplerRecordForTheSdk)
{
    RangeDopplerUserSettings rd;
    rd.setNumSamples(64, 32);
    rd.setThreshold(0.5f);
    rd.setOutputScaleType(QStringLiteral("SCALE_TYPE_DECIBEL_10LOG"));
    // Zeroed first, and each value expected below is non-zero, so a field that copyTo forgets
    // shows up as a failure.
    qdx_RDM_Config_t record{};
    rd.copyTo(record);
    EXPECT_EQ(record.threshold, 0.5f);
    EXPECT_EQ(record.output_scale_type, 10u);
    EXPECT_EQ(record.range_fft_config.fft_type, 1u);
    // 64 samples are a power of two below 256, so the FFT keeps its default size and only the
    // window takes the 64.
    EXPECT_EQ(record.range_fft_config.fft_size, 256u);
    EXPECT_EQ(record.range_fft_config.window.size, 64u);
    EXPECT_EQ(record.range_fft_config.window.type, 2u);
    EXPECT_EQ(record.doppler_fft_config.fft_type, 2u);
    EXPECT_EQ(record.doppler_fft_config.window.size, 32u);
    EXPECT_EQ(record.doppler_fft_config.window.type, 3u);
    EXPECT_EQ(record.doppler_fft_config.window.attenuation_db, 100.0f);

    // Created after the first copy, so the single warning can only come from the unknown name.
    ModelTest::WarningCapture capture;
    // The setter takes a name the SDK does not know. The copy then falls back to 20, replacing the
    // 10 left in the record by the first copy.
    rd.setOutputScaleType(QStringLiteral("dB"));
    rd.copyTo(record);
    EXPECT_EQ(record.output_scale_type, 20u);
    EXPECT_EQ(capture.warnings().size(), 1);
}

// Changes values in each part of the section, writes them out, loads them into a second object and
// then checks that a damaged copy of the same document is refused.
TEST_F(RadarStandardUserSettings, StandardModeSectionRoundTrip)
{
    settings.setTimeDomainCurrentChirps(QStringLiteral("1,3-5"));
    settings.recording()->setTxtFile(true);
    settings.playback()->setPlaybackSpeed(4);
    RangeDopplerUserSettings* rd = settings.rangeDoppler();
    rd->setColorThreshold(-70);
    rd->setThreshold(0.25f);
    rd->rangeFft()->setSize(512);
    rd->dopplerFft()->window()->setType(QStringLiteral("Hanning"));

    const QJsonObject json = write(*settings.toJsonNode());
    const QJsonObject section =
        json.value(QStringLiteral("radar")).toObject().value(QStringLiteral("standard_mode")).toObject();
    // QJsonObject returns its keys sorted, so the expected lists are alphabetical whatever order
    // the members were written in. A member added to the section must be added here too.
    EXPECT_EQ(section.keys(),
              QStringList({"playback", "range_doppler", "recording", "timeDomainCurrentChirps"}));
    EXPECT_EQ(section.value(QStringLiteral("playback")).toObject(), (QJsonObject{{"playback_speed", 4}}));
    EXPECT_EQ(section.value(QStringLiteral("range_doppler")).toObject().keys(),
              QStringList({"color_threshold", "doppler_fft_config", "output_scale_type", "range_fft_config",
                           "threshold"}));
    EXPECT_EQ(section.value(QStringLiteral("recording")).toObject().keys(),
              QStringList({"application_output", "txt_file"}));

    // Separate objects, so that nothing can reach the loaded settings except through the JSON.
    RangeSpectrumUserSettings otherSpectrum;
    TimeDomainUserSettings otherTime(0.0f, 1.0f);
    RadarUserSettings loaded(&otherSpectrum, &otherTime);
    // The spies are attached before loading, to show that a load signals each of these changes
    // once: the threshold from -90 to -70 and the chirp count from 1 to 4.
    QSignalSpy colour(loaded.rangeDoppler(), &RangeDopplerUserSettings::colorThresholdChanged);
    QSignalSpy chirps(&loaded, &IRadarUserSettings::timeDomainChirpsDisplayedNumChanged);
    // An empty string means the load succeeded; the checks below make no sense otherwise.
    ASSERT_EQ(load(loaded.toJsonNode(), json), QString());
    EXPECT_EQ(loaded.timeDomainChirps(), QVector<int>({1, 3, 4, 5}));
    EXPECT_TRUE(loaded.recording()->txtFile());
    EXPECT_EQ(loaded.playback()->playbackSpeed(), 4);
    EXPECT_EQ(loaded.rangeDoppler()->colorThreshold(), -70);
    EXPECT_EQ(loaded.rangeDoppler()->threshold(), 0.25f);
    EXPECT_EQ(loaded.rangeDoppler()->rangeFft()->size(), 512u);
    EXPECT_EQ(loaded.rangeDoppler()->dopplerFft()->window()->type(), QStringLiteral("Hanning"));
    EXPECT_EQ(colour.count(), 1);
    EXPECT_EQ(chirps.count(), 1);

    // QJsonObject::value returns a copy, so every nested object has to be inserted back into its
    // parent, from the innermost outwards, or the edit would be lost.
    QJsonObject bad = json;
    QJsonObject radar = bad.value(QStringLiteral("radar")).toObject();
    QJsonObject mode = radar.value(QStringLiteral("standard_mode")).toObject();
    QJsonObject rangeDoppler = mode.value(QStringLiteral("range_doppler")).toObject();
    rangeDoppler.insert(QStringLiteral("output_scale_type"), QStringLiteral("SCALE_TYPE_DB"));
    mode.insert(QStringLiteral("range_doppler"), rangeDoppler);
    radar.insert(QStringLiteral("standard_mode"), mode);
    bad.insert(QStringLiteral("radar"), radar);
    // Loading is stricter than copyTo: an unknown scale type is an error naming the full path of
    // the field, not a warning with a fallback.
    RadarUserSettings refused(&otherSpectrum, &otherTime);
    EXPECT_EQ(load(refused.toJsonNode(), bad),
              QStringLiteral("Field radar.standard_mode.range_doppler.output_scale_type validation error: "
                             "Invalid value: SCALE_TYPE_DB"));
    // The document carries the chirp text "1,3-5", yet the default is still in place, so a refused
    // load has not applied this valid field either.
    EXPECT_EQ(refused.timeDomainCurrentChirps(), QStringLiteral("1"));
}

TEST_F(RadarStandardUserSettings, PlaybackSpeedIsOneOfTheOfferedAndMayBeAbsent)
{
    const QJsonObject json = write(*settings.toJsonNode());
    // Returns a copy of the saved document with the playback member replaced, or removed when the
    // value is undefined; json itself stays unchanged for the next row.
    auto withPlayback = [&](const QJsonValue& playback)
    {
        QJsonObject radar = json.value(QStringLiteral("radar")).toObject();
        QJsonObject mode = radar.value(QStringLiteral("standard_mode")).toObject();
        if (playback.isUndefined())
            mode.remove(QStringLiteral("playback"));
        else
            mode.insert(QStringLiteral("playback"), playback);
        radar.insert(QStringLiteral("standard_mode"), mode);
        QJsonObject root = json;
        root.insert(QStringLiteral("radar"), radar);
        return root;
    };
    struct Case
    {
        const char* name;
        QJsonValue playback;
        const char* error;
        // Speed expected after the load. Rows that are refused, and the one without a playback
        // member, keep the default 1.
        int speed;
    };
    const Case cases[] = {
        {"a document saved before the speed was kept", QJsonValue(QJsonValue::Undefined), "", 1},
        {"speed 8", QJsonObject{{"playback_speed", 8}}, "", 8},
        {"speed 3", QJsonObject{{"playback_speed", 3}},
         "Field radar.standard_mode.playback.playback_speed validation error: Invalid value: 3", 1},
        {"speed 0", QJsonObject{{"playback_speed", 0}},
         "Field radar.standard_mode.playback.playback_speed validation error: Invalid value: 0", 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RangeSpectrumUserSettings spectrum;
        TimeDomainUserSettings time(0.0f, 1.0f);
        // Fresh settings for each row: with a shared object, the 8 loaded by one row would still
        // be there when the refused 3 expects 1.
        RadarUserSettings loaded(&spectrum, &time);
        EXPECT_EQ(load(loaded.toJsonNode(), withPlayback(c.playback)), QString::fromLatin1(c.error));
        EXPECT_EQ(loaded.playback()->playbackSpeed(), c.speed);
    }
}

TEST_F(RadarStandardUserSettings, WhatTheSettingsWriteTheyReadBack)
{
    // Fresh settings and settings that followed tiny configurations must
    // both load again, or the host would refuse its whole document.
    for (uint32_t samples : {0u, 4u, 64u})
    {
        RangeSpectrumUserSettings spectrum;
        TimeDomainUserSettings time(0.0f, 1.0f);
        RadarUserSettings written(&spectrum, &time);
        // Gives 0 and 0, 4 and 2, or 64 and 32 samples and chirps. Zero counts leave the FFT sizes
        // alone but set both window sizes to 0, which the loader has to accept.
        written.rangeDoppler()->setNumSamples(samples, samples / 2);
        RadarUserSettings reread(&spectrum, &time);
        EXPECT_EQ(load(reread.toJsonNode(), write(*written.toJsonNode())), QString()) << samples;
    }
}

// The options and the counters are separate: the counters have their own JSON node, and loading it
// must not touch the options.
TEST(RadarRecordingAndPlaybackSettings, PropertiesAndCounters)
{
    RadarRecordingUserSettings recording;
    QSignalSpy output(&recording, &RadarRecordingUserSettings::applicationOutputChanged);
    recording.setApplicationOutput(true);
    recording.setApplicationOutput(true);
    EXPECT_EQ(output.count(), 1);

    // Two different numbers, so counters swapped on writing or reading would be noticed.
    recording.setRecordedData(120);
    recording.setParsedData(80);
    const QJsonObject counters = write(*recording.toCountersJsonNode());
    const QJsonObject members = counters.value(QStringLiteral("recording")).toObject();
    EXPECT_EQ(members.keys(), QStringList({"parsed_data", "recorded_data"}));
    EXPECT_EQ(members.value(QStringLiteral("recorded_data")).toInt(), 120);

    RadarRecordingUserSettings loaded;
    QSignalSpy loadedOutput(&loaded, &RadarRecordingUserSettings::applicationOutputChanged);
    ASSERT_EQ(load(loaded.toCountersJsonNode(), counters), QString());
    EXPECT_EQ(loaded.recordedData(), 120);
    EXPECT_EQ(loaded.parsedData(), 80);
    // Application output is on in the source object, but the counters node does not carry it, so
    // loading leaves the option alone and sends no signal.
    EXPECT_EQ(loadedOutput.count(), 0);

    RadarPlaybackUserSettings playback;
    QSignalSpy speed(&playback, &RadarPlaybackUserSettings::playbackSpeedChanged);
    playback.setPlaybackSpeed(4);
    // Repeats the current speed and so must not signal again; only the step from 1 to 4 counts.
    playback.setPlaybackSpeed(4);
    EXPECT_EQ(playback.playbackSpeed(), 4);
    EXPECT_EQ(speed.count(), 1);
}
