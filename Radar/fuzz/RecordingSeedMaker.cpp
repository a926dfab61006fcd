// Makes the seed inputs of the recording-reader fuzz targets from a real
// recording: a simulated board's frames through the recorder and the file
// recording into a ".raw.bin", converted to ".raw.txt" by the conversion,
// each kept whole and cut short in its header and in its second frame; and
// the replay seeds: each recording with a real settings file of it.
//   radar_recording_seeds <output folder>
#include "../tests/fmcw_recording/FakeRadarConfiguration.h"
#include <Radar/Common/Config/RangeSpectrumUserSettings.h>
#include <Radar/Common/Config/TimeDomainUserSettings.h>
#include <Radar/FMCW/Common/Config/RadarConfiguration.h>
#include <Radar/FMCW/Common/RadarConfigurationUtils.h>
#include <Radar/FMCW/Common/RadarDevice.h>
#include <Radar/FMCW/StandardMode/RadarFileParsing.h>
#include <Radar/FMCW/StandardMode/RadarFileRecording.h>
#include <Radar/FMCW/StandardMode/RadarRecorder.h>
#include <Radar/FMCW/StandardMode/RadarRecordingBatch.h>

#include <Broker.h>
#include <Core/JSONConfigurationObject.h>
#include <QdxKit.h>

#include "qdx/sim.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

namespace
{
// Also the divisor that turns file sizes into frame sizes. At least two frames are needed, or the
// cut in the second frame would have nothing to cut.
constexpr int kFrames = 3;

// Processes events until the flag is set; false after a minute.
bool waitFor(const bool& done)
{
    // The flag is a reference, so a slot run by processEvents can end the loop. The minute comes
    // from 6000 sleeps of 10 ms; event handling adds up to about 10 ms to a round.
    for (int i = 0; i < 6000 && !done; ++i)
    {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(10);
    }
    return done;
}

// Returns the exit code, so that main can report and leave in one statement.
int failed(const char* step)
{
    std::fprintf(stderr, "cannot make the seeds: %s\n", step);
    return 1;
}

bool writeSeed(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A short write counts as a failure. A seed left by an earlier run is overwritten.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// The whole file, the file cut in its header and the file cut in its second frame.
bool writeSeeds(const QString& folder, const QString& name, const QByteArray& bytes, int headerBytes,
                int frameBytes)
{
    // With a header of 88 bytes and frames of 100, the cuts keep 44 bytes and 88 + 100 + 50 = 238
    // bytes: half a header, then one whole frame and half of the next. The first failed write
    // stops the rest.
    return writeSeed(folder + "/" + name, bytes) &&
           writeSeed(folder + "/" + name + ".cut_header", bytes.left(headerBytes / 2)) &&
           writeSeed(folder + "/" + name + ".cut_frame",
                     bytes.left(headerBytes + frameBytes + frameBytes / 2));
}
// A replay input: the type byte, the settings file's length (big-endian),
// the settings file, the recording.
QByteArray replayInput(char type, const QByteArray& settings, const QByteArray& recording)
{
    QByteArray input(1, type);
    const quint32 length = static_cast<quint32>(settings.size());
    // The highest byte goes first, as the replay target reads it: a length of 300 (0x12C) becomes
    // 00 00 01 2C.
    for (int shift = 24; shift >= 0; shift -= 8)
        input.append(static_cast<char>((length >> shift) & 0xFFu));
    return input + settings + recording;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    registerRadarRecordingBatchType();

    // The simulator is emptied and given a single board, whose name must match the one passed to
    // connectDevice.
    qdx_sim_reset();
    qdx_sim_unplug_all();
    qdx_sim_plug(QDX_SHIELD_TYPE_ZR4310, "seed-board", nullptr);
    QdxKit sdk;
    Broker broker(&sdk);
    RadarConfigurationUtils utils(&sdk, &broker);
    RadarDevice device(&sdk, &broker, &utils);
    FakeRadarConfiguration configuration;
    RadarDeviceConfiguration& cfg = *configuration.deviceConfiguration();
    if (!device.connectDevice(QStringLiteral("seed-board"), QDX_SHIELD_TYPE_ZR4310))
        return failed("the simulated board does not open");
    // This has to come before the defaults are loaded, because the default file is chosen by the
    // radar type in deviceInfo.
    device.updateDeviceInfo(*cfg.deviceInfo());
    {
        JSONConfigurationObject root;
        std::unique_ptr<JSONConfigurationObject> node = cfg.toJsonNode();
        root.addChildren(node);
        // loadFromFile returns a text that is empty on success, hence the inverted test.
        if (!root.loadFromFile(
                     RadarConfiguration::defaultFile(RadarConstants::None, cfg.deviceInfo()->radarType()))
                 .isEmpty())
            return failed("the board's default configuration does not load");
    }
    // Small frames keep the seeds small: one Rx antenna, few samples and chirps.
    cfg.metrics()->rx()->setFromIndexes({1});
    cfg.metrics()->setRangeResolutionM(0.5f);
    cfg.metrics()->setMaxRangeM(4.0f);
    cfg.metrics()->setMaxSpeedMs(1.0f);
    cfg.metrics()->setSpeedResolutionMs(0.5f);
    if (!device.setConfiguration(cfg))
        return failed("the board refuses the configuration");

    // The folder and its files are deleted when main returns, on failures too, so the contents are
    // read into memory before the seeds are written.
    QTemporaryDir work;
    const QString base = work.filePath("ZR4310_sim");
    RadarRecorder recorder(kFrames, 32);
    RadarFileRecording recording(&configuration, &utils, base + ".raw.bin", base + ".json");
    // All connections, including the one that sets the flag, are made before anything starts, so
    // that no buffer and no end signal is missed.
    QObject::connect(&recorder, &RadarRecorder::bufferReady, &recording,
                     &RadarFileRecording::collectRadarBuffer);
    QObject::connect(&recorder, &RadarRecorder::finished, &recording, &RadarFileRecording::collectingStopped);
    bool recorded = false;
    QObject::connect(&recording, &RadarFileRecording::finished, [&recorded] { recorded = true; });
    recorder.start();
    recording.start();
    for (int i = 0; i < kFrames; ++i)
    {
        const std::pair<bool, SharedFrame> frame = device.getFrame(cfg);
        // The call may succeed and still carry no frame, so both parts are tested; a missing frame
        // would leave the recording short.
        if (!frame.first || !frame.second)
            return failed("the board delivers no frame");
        recorder.addFrame(frame.second, i);
    }
    // Nothing stops the recorder explicitly: the recording has to finish from the kFrames frames
    // it was given.
    if (!waitFor(recorded))
        return failed("the recording does not finish");
    device.disconnectDevice();

    // The conversion takes the paths the recording was given, so it can start only after that one
    // has finished.
    RadarFileParsing parsing(&configuration, &utils, base + ".raw.bin", base + ".raw.txt", base + ".json");
    bool converted = false;
    QObject::connect(&parsing, &RadarFileParsing::finished, [&converted] { converted = true; });
    parsing.start();
    if (!waitFor(converted))
        return failed("the conversion does not finish");

    QFile bin(base + ".raw.bin");
    QFile txt(base + ".raw.txt");
    if (!bin.open(QIODevice::ReadOnly) || !txt.open(QIODevice::ReadOnly))
        return failed("the recording files cannot be read");
    const QByteArray binBytes = bin.readAll();
    const QByteArray txtBytes = txt.readAll();
    // The frames share one configuration, so what follows the 88 header bytes divides evenly among
    // them.
    const int binFrame = (binBytes.size() - 88) / kFrames;
    // The text header has no fixed length; it ends where the first frame's key line begins.
    const int txtHeader = txtBytes.indexOf("# Frame_Number");
    // Text frames vary in length with their numbers, so this is an average. One and a half of it
    // is enough to land the cut in the second frame.
    const int txtFrame = (txtBytes.size() - txtHeader) / kFrames;
    // The settings file a recording of this configuration carries.
    RangeSpectrumUserSettings spectrum;
    TimeDomainUserSettings time(0.0f, 1.0f);
    // The real configuration class writes the settings file; it receives the values the frames
    // were recorded with, and the frame counts set below.
    RadarConfiguration real(&device, &device, &utils, &spectrum, &time);
    real.deviceConfiguration()->assign(cfg);
    real.userSettings()->recording()->setRecordedData(kFrames);
    real.userSettings()->recording()->setParsedData(kFrames);
    QFile settings(base + ".replay.json");
    if (!real.saveExtendedConfiguration(settings.fileName()) || !settings.open(QIODevice::ReadOnly))
        return failed("the settings file of the recording cannot be made");
    const QByteArray settingsBytes = settings.readAll();
    // The result is not tested here: a folder that cannot be made shows as a failed write below.
    QDir().mkpath(out + "/replay_recording");
    // In the cut replay seed only the recording is shortened. Its settings file stays whole and
    // still carries the counts of three frames.
    if (!writeSeed(out + "/replay_recording/sim.bin", replayInput('b', settingsBytes, binBytes)) ||
        !writeSeed(out + "/replay_recording/sim.txt", replayInput('t', settingsBytes, txtBytes)) ||
        !writeSeed(out + "/replay_recording/sim.bin.cut_frame",
                   replayInput('b', settingsBytes, binBytes.left(88 + binFrame + binFrame / 2))))
        return failed("the replay seeds cannot be written");
    QDir().mkpath(out + "/read_bin_recording");
    QDir().mkpath(out + "/read_txt_recording");
    // Each format passes its own header size, the fixed 88 bytes or the position found in the
    // text, so that both are cut at comparable places.
    if (!writeSeeds(out + "/read_bin_recording", "sim.raw.bin", binBytes, 88, binFrame) ||
        !writeSeeds(out + "/read_txt_recording", "sim.raw.txt", txtBytes, txtHeader, txtFrame))
        return failed("the seeds cannot be written");
    std::printf("%d frames of %d bytes (binary), %d bytes (text)\n", kFrames, binFrame, txtFrame);
    return 0;
}
