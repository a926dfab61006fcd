#pragma once
// Pieces shared by the playback tests: recordings written with the project's
// own writers, a configuration manager that reads a recording's counters, a
// manual clock, and a broker whose frames can be made to fail.

#include "../fmcw_recording/FakeRadarConfiguration.h"
#include "../fmcw_recording/RecordingTestSupport.h"
#include "../support/RadarTestLog.h"

#include <Radar/FMCW/StandardMode/RadarBinFile.h>
#include <Radar/FMCW/StandardMode/RadarPlayback.h>
#include <Radar/FMCW/StandardMode/RadarPlaybackClock.h>
#include <Radar/FMCW/StandardMode/RadarTxtFile.h>

#include <Core/RegularFile.h>

#include <Broker.h>
#include <QdxKit.h>

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <QtEndian>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

namespace playback_test
{
using recording_test::readAll;
using recording_test::writeAll;

// Reads "recorded_data" and "parsed_data" of a recording's settings file;
// a missing or broken file is refused as the real manager refuses it.
class PlaybackConfiguration : public FakeRadarConfiguration
{
public:
    PlaybackConfiguration()
    {
        deviceConfiguration()->metrics()->setFrameRepetitionTimeS(0.1f);
        // The geometry of playbackHeader, as its settings file describes it.
        setGeometry({1}, {1, 3}, 2, 3);
    }

    QString loadPlaybackConfiguration(const QString& path) override
    {
        loadedPaths << path;
        // Read as the real manager reads it: only a regular file, of a sane size.
        QByteArray data;
        const QString error = RegularFile::readAll(path, RegularFile::kSettingsFileCap, data);
        if (!error.isEmpty())
            return error;
        const QJsonObject recording = QJsonDocument::fromJson(data).object().value("recording").toObject();
        if (recording.isEmpty())
            return QStringLiteral("No recording counters");
        userSettings()->recording()->setRecordedData(recording.value("recorded_data").toInt());
        userSettings()->recording()->setParsedData(recording.value("parsed_data").toInt());
        return {};
    }

    void setSpeed(int speed) { userSettings()->playback()->setPlaybackSpeed(speed); }

    QStringList loadedPaths;
};

// Time moves only when the replay waits or the test advances it. A frozen
// clock moves only by advance: a wait then lasts until it is ended by done
// or by an advance past its time.
class ManualClock : public IRadarPlaybackClock
{
public:
    TimePoint now() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_now;
    }
    bool waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& condition, TimePoint time,
                   const std::function<bool()>& done) override
    {
        {
            std::lock_guard<std::mutex> own(m_mutex);
            m_sleeps.push_back(time);
        }
        while (!done())
        {
            {
                std::lock_guard<std::mutex> own(m_mutex);
                if (!m_frozen && time > m_now)
                    m_now = time;
                if (m_now >= time)
                    return false;
            }
            condition.wait_for(lock, std::chrono::milliseconds(1));
        }
        return true;
    }
    void advance(std::chrono::milliseconds by)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_now += by;
    }
    void freeze()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_frozen = true;
    }
    // Due times asked for, in milliseconds since the clock's start.
    std::vector<long long> dueTimes() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<long long> times;
        for (TimePoint t : m_sleeps)
            times.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(t - TimePoint{}).count());
        return times;
    }

private:
    mutable std::mutex m_mutex;
    TimePoint m_now{};
    bool m_frozen = false;
    std::vector<TimePoint> m_sleeps;
};

// The host's broker; createFrame fails from the given call on (1-based).
class TestBroker : public Broker
{
public:
    TestBroker() : Broker(&m_sdk) {}
    ~TestBroker() override { hold(false); }
    std::shared_ptr<qdx_Frame_R_t> createFrame(uint8_t matrices, uint32_t rows, uint32_t cols) override
    {
        {
            std::unique_lock<std::mutex> lock(m_holdMutex);
            m_released.wait(lock, [this] { return !m_held; });
        }
        const int call = ++calls;
        if (failFrom > 0 && call >= failFrom)
            return nullptr;
        return Broker::createFrame(matrices, rows, cols);
    }
    // While held, every frame being built waits: a slow conversion.
    void hold(bool held)
    {
        {
            std::lock_guard<std::mutex> lock(m_holdMutex);
            m_held = held;
        }
        m_released.notify_all();
    }
    std::atomic<int> calls{0};
    std::atomic<int> failFrom{0};

private:
    QdxKit m_sdk;
    std::mutex m_holdMutex;
    std::condition_variable m_released;
    bool m_held = false;
};

// Sample (matrix m, chirp c, sample s) of frame f: distinct for every
// position, exact in single precision and in the text format's six decimals.
inline float sampleValue(int f, unsigned m, unsigned c, unsigned s)
{
    return static_cast<float>(f) * 4.0f + static_cast<float>(m) + static_cast<float>(c) * 0.25f +
           static_cast<float>(s) * 0.0625f;
}

// Tx 1 and Rx 1 and 3: two matrices of 2 chirps x 3 samples.
inline RadarFileHeader playbackHeader()
{
    RadarFileHeader h = recording_test::smallHeader();
    h.Mask_Tx_Antennas = 1;
    h.Mask_Rx_Antennas = 5;
    h.Chirps_per_Frame = 2;
    h.Samples_per_Chirp = 3;
    h.Samples_per_Frame = 12;
    return h;
}
constexpr unsigned kMatrices = 2;
constexpr unsigned kChirps = 2;
constexpr unsigned kSamples = 3;
constexpr uint64_t kSamplesPerFrame = kMatrices * kChirps * kSamples;

// Frame f of a test recording, numbered 100 + f.
inline RadarFileFrame recordedFrame(int f)
{
    RadarFileFrame frame;
    frame.frameNumber = 100 + f;
    for (unsigned m = 0; m < kMatrices; ++m)
        for (unsigned c = 0; c < kChirps; ++c)
            for (unsigned s = 0; s < kSamples; ++s)
                frame.samples.push_back(sampleValue(f, m, c, s));
    return frame;
}

inline bool writeBin(const QString& path, int frames, const RadarFileHeader& header = playbackHeader())
{
    RadarBinFile writer;
    if (!writer.open(path, QIODevice::WriteOnly) || !writer.writeHeader(header))
        return false;
    for (int f = 0; f < frames; ++f)
    {
        RadarFileFrame frame = recordedFrame(f);
        // The binary writer takes samples already in big-endian order.
        for (float& sample : frame.samples)
        {
            uint32_t word = 0;
            std::memcpy(&word, &sample, sizeof word);
            word = qToBigEndian(word);
            std::memcpy(&sample, &word, sizeof word);
        }
        if (!writer.writeFrame(kSamplesPerFrame, frame))
            return false;
    }
    return true;
}

inline bool writeTxt(const QString& path, int frames, const RadarFileHeader& header = playbackHeader())
{
    RadarTxtFile writer;
    if (!writer.open(path, QIODevice::WriteOnly) || !writer.writeHeader(header))
        return false;
    for (int f = 0; f < frames; ++f)
    {
        if (!writer.writeFrame(kSamplesPerFrame, recordedFrame(f)))
            return false;
    }
    return true;
}

inline bool writeSettings(const QString& path, int recorded, int parsed)
{
    const QJsonObject counters{{"recorded_data", recorded}, {"parsed_data", parsed}};
    return writeAll(path, QJsonDocument(QJsonObject{{"recording", counters}}).toJson());
}

// Whether a delivered frame is recording frame f, sample for sample (all but
// the very last one with exceptLast), in the layout the board delivers.
inline bool isRecordedFrame(const SharedFrame& frame, int f, bool exceptLast = false)
{
    if (!frame || frame->num_rx != kMatrices)
        return false;
    for (unsigned m = 0; m < kMatrices; ++m)
    {
        const qdx_Matrix_R_s& matrix = frame->mat[m];
        if (matrix.rows != kChirps || matrix.cols != kSamples || matrix.stride != kSamples)
            return false;
        for (unsigned c = 0; c < kChirps; ++c)
            for (unsigned s = 0; s < kSamples; ++s)
            {
                const bool lastSample = m + 1 == kMatrices && c + 1 == kChirps && s + 1 == kSamples;
                if (matrix.data[c * kSamples + s] != sampleValue(f, m, c, s) && !(exceptLast && lastSample))
                    return false;
            }
    }
    return true;
}

// Calls getFrame until it returns false or `maxFrames` frames came; the
// frames in order of delivery. It gives up only when no frame has come for
// a generous while: a long replay on a loaded machine takes as long as it
// takes.
inline std::vector<SharedFrame> drain(RadarPlayback& playback, RadarDeviceConfiguration& cfg,
                                      size_t maxFrames = ~size_t{0})
{
    std::vector<SharedFrame> frames;
    QElapsedTimer sinceFrame;
    sinceFrame.start();
    while (frames.size() < maxFrames && sinceFrame.elapsed() < 30000)
    {
        const std::pair<bool, SharedFrame> result = playback.getFrame(cfg);
        if (!result.first)
            break;
        if (result.second)
        {
            frames.push_back(result.second);
            sinceFrame.restart();
        }
        else
        {
            QThread::yieldCurrentThread();
        }
    }
    return frames;
}
} // namespace playback_test
