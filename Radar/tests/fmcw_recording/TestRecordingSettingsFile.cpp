// The settings file beside a recording, through the standard mode's real
// configuration manager: the recording writes the extended configuration
// with "recorded_data", the conversion updates "parsed_data" in it, and
// the manager still loads the file for playback afterwards.

#include "RecordingTestSupport.h"
#include <Radar/FMCW/Common/Config/RadarConfiguration.h>
#include <Radar/FMCW/StandardMode/RadarFileParsing.h>
#include <Radar/FMCW/StandardMode/RadarFileRecording.h>

#include "../QtPrinting.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace recording_test;

namespace
{
// A configuration manager together with the user settings it is given by address. The test makes
// two: one records and converts, the other loads the result with nothing set beforehand.
struct Manager
{
    Manager() : configuration(nullptr, nullptr, nullptr, &rangeSpectrum, &timeDomain) {}

    // Members are built in this order and destroyed in reverse, so both settings objects exist for
    // the whole life of the configuration that points to them. Keep configuration last.
    RangeSpectrumUserSettings rangeSpectrum;
    TimeDomainUserSettings timeDomain{0.0f, 1.0f};
    RadarConfiguration configuration;
};

// Fills in by hand what the recording is to save, since no board is connected. The antenna, chirp
// and sample counts have to agree with the frames the test makes.
void applyBoardAndMetrics(RadarDeviceConfiguration& cfg)
{
    cfg.deviceInfo()->setDeviceName(QStringLiteral("ZR4310"));
    cfg.deviceInfo()->setNumRxAntennas(3);
    cfg.deviceInfo()->setNumTxAntennas(1);
    Metrics* metrics = cfg.metrics();
    metrics->setSampleRateHz(1000000);
    metrics->setTxPowerLevel(31);
    metrics->setIfGainDB(33);
    metrics->setRangeResolutionM(0.3f);
    metrics->setMaxRangeM(9.6f);
    metrics->setMaxSpeedMs(2.45f);
    metrics->setSpeedResolutionMs(0.0766f);
    metrics->setFrameRepetitionTimeS(0.1f);
    metrics->setCenterFrequencyHz(60.5e9f);
    metrics->tx()->setFromIndexes({1});
    // Antenna indexes count from 1 and become mask bits: 1 gives bit 0 and 3 gives bit 2, so the
    // mask is 1 + 4 = 5, which the player must read back. Two receive antennas also match the 2
    // passed to makeFrame.
    metrics->rx()->setFromIndexes({1, 3});
    cfg.parameters()->setNumChirpsPerFrame(4);
    cfg.parameters()->setNumSamplesPerChirp(8);
    cfg.parameters()->setFrameRepetitionTimeS(0.1f);
    cfg.parameters()->setMimoMode(QStringLiteral("off")); // as the board reports it
}
} // namespace

TEST(RecordingSettingsFile, WrittenByTheRecordingUpdatedByTheConversionLoadedForPlayback)
{
    QTemporaryDir dir;
    const QString base = dir.filePath("ZR4310_20260101-120000");
    Manager recorder;
    applyBoardAndMetrics(*recorder.configuration.deviceConfiguration());
    {
        // The inner scope destroys the recording before its files are read and converted.
        RadarFileRecording recording(&recorder.configuration, nullptr, base + ".raw.bin", base + ".json");
        recording.start();
        auto batch = std::make_shared<std::vector<std::pair<int, SharedFrame>>>();
        for (int i = 0; i < 11; ++i)
            batch->emplace_back(i, makeFrame(i, 2, 4, 8));
        recording.collectRadarBuffer(batch);
        QSignalSpy done(&recording, &RadarFileRecording::finished);
        recording.collectingStopped();
        // The signal may already have been emitted inside collectingStopped, and wait only sees
        // later emissions, so the count is tested first. The spy is created before the stop for
        // the same reason.
        ASSERT_TRUE(done.count() == 1 || done.wait(10000));
        ASSERT_EQ(recording.writtenFrames(), 11u);
    }
    // Kept as the baseline for the comparison after the conversion.
    const QJsonObject saved = QJsonDocument::fromJson(readAll(base + ".json")).object();
    EXPECT_EQ(saved.value("json_version").toObject().value("type").toString(), "ZR4310_Extended");
    EXPECT_EQ(saved.value("recording").toObject().value("recorded_data").toInt(), 11);
    EXPECT_EQ(saved.value("recording").toObject().value("parsed_data").toInt(), 0);

    RadarFileParsing parsing(&recorder.configuration, nullptr, base + ".raw.bin", base + ".raw.txt",
                             base + ".json");
    // The spy has to exist before start, or an early signal would be lost.
    QSignalSpy finished(&parsing, &RadarFileParsing::finished);
    parsing.start();
    ASSERT_TRUE(finished.wait(10000));
    const QJsonObject converted = QJsonDocument::fromJson(readAll(base + ".json")).object();
    EXPECT_EQ(converted.value("recording").toObject().value("parsed_data").toInt(), 11);
    // Only the counter changed.
    QJsonObject expected = saved;
    // value returns a copy, so the nested object is changed on its own and then inserted back;
    // editing the copy alone would leave expected as it was.
    QJsonObject counters = expected.value("recording").toObject();
    counters.insert("parsed_data", 11);
    expected.insert("recording", counters);
    EXPECT_EQ(converted, expected);

    // This manager never gets applyBoardAndMetrics, so the 8 samples and the mask of 5 can only
    // come from the file.
    Manager player;
    // An empty string means the load succeeded; otherwise the failed comparison prints the
    // returned text.
    EXPECT_EQ(player.configuration.loadPlaybackConfiguration(base + ".json"), "");
    EXPECT_EQ(player.configuration.userSettings()->recording()->recordedData(), 11);
    EXPECT_EQ(player.configuration.userSettings()->recording()->parsedData(), 11);
    EXPECT_EQ(player.configuration.guiConfiguration()->parameters()->numSamplesPerChirp(), 8u);
    EXPECT_EQ(player.configuration.guiConfiguration()->metrics()->rx()->mask(), 5u);
}
