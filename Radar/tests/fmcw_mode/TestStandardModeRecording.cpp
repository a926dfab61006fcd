// Recordings through the standard mode's pipeline in the host: the files of
// a recording and their counts, its conversion to text, the ends a recording
// can meet (count reached, acquisition stopped, board unplugged, host
// closed), the configuration it keeps, and its errors.

#include "StandardModeHost.h"

#include <Radar/FMCW/Common/Config/RadarRecordingUserSettings.h>
#include <Radar/FMCW/Common/Config/RadarUserSettings.h>
#include <Radar/FMCW/StandardMode/RadarFileHeader.h>

#include "qdx/error.h"

#include <Core/CoreConfiguration.h>
#include <Core/CoreUserSettings.h>
#include <Core/RecordingUserSettings.h>
#include <algorithm>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <vector>

using namespace StandardMode;

namespace
{
class Recording : public InHost
{
protected:
    void SetUp() override
    {
        InHost::SetUp();
        ASSERT_TRUE(m_recordings.isValid());
        hostRecording()->setDefaultRecordingPath(QUrl::fromLocalFile(m_recordings.path()));
        hostRecording()->setTimeLimitOnRecording(false);
    }

    RecordingUserSettings* hostRecording() const
    {
        return m_harness->host().configuration()->userSettings()->recording();
    }
    RadarRecordingUserSettings* modeRecording() const { return configuration()->userSettings()->recording(); }

    // The recording's files are named after `name`.
    void name(const QString& name)
    {
        hostRecording()->setIsCustomName(true);
        hostRecording()->setCustomName(name);
    }
    QString path(const QString& name, const char* suffix) const
    {
        return QDir(m_recordings.path()).filePath(name + QLatin1String(suffix));
    }
    // Whole frames in a data file, from the samples per frame in its header.
    qint64 framesInFile(const QString& name) const
    {
        QFile file(path(name, ".raw.bin"));
        if (!file.open(QIODevice::ReadOnly) || file.size() < RadarFileHeader::kHeaderSize)
            return -1;
        const QByteArray header = file.read(RadarFileHeader::kHeaderSize);
        // Samples_per_Frame: the 19th big-endian word.
        const auto* bytes = reinterpret_cast<const uchar*>(header.constData()) + 18 * 4;
        const qint64 samples =
            (qint64{bytes[0]} << 24) | (qint64{bytes[1]} << 16) | (qint64{bytes[2]} << 8) | bytes[3];
        return samples == 0 ? -1 : (file.size() - RadarFileHeader::kHeaderSize) / (4 + 4 * samples);
    }
    QJsonObject counters(const QString& name) const
    {
        QFile file(path(name, ".json"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object().value("recording").toObject();
    }
    bool countMatchesFile(const QString& name) const
    {
        return counters(name).value("recorded_data").toInt(-1) == framesInFile(name);
    }

    QTemporaryDir m_recordings;
};
} // namespace

TEST_F(Recording, ACountedRecordingWritesItsFilesAndConvertsThemToText)
{
    connectBoard();
    modeRecording()->setTxtFile(true);
    hostRecording()->setNumOfFrames(12);
    name("counted");
    std::vector<bool> recording, parsing;
    QObject::connect(pipeline(), &IRadarDataProcessing::isRecordingActiveChanged, m_scope.get(),
                     [&](bool on) { recording.push_back(on); });
    QObject::connect(pipeline(), &IRadarDataProcessing::isParsingActiveChanged, m_scope.get(),
                     [&](bool on) { parsing.push_back(on); });

    pipeline()->startRecording();
    ASSERT_TRUE(pipeline()->isRecordingActive());
    // The settings file is on disk from the start.
    EXPECT_TRUE(QFile::exists(path("counted", ".json")));
    pipeline()->startRecording(); // a second start while recording does nothing
    ASSERT_TRUE(runUntil([&] { return !pipeline()->isRecordingActive(); }));
    ASSERT_TRUE(runUntil([&] { return parsing.size() == 2; }));
    EXPECT_EQ(recording, (std::vector<bool>{true, false}));
    EXPECT_EQ(parsing, (std::vector<bool>{true, false}));
    EXPECT_FALSE(pipeline()->isParsingActive());
    EXPECT_TRUE(coordinator()->isAcquisitionActive());

    EXPECT_EQ(framesInFile("counted"), 12);
    EXPECT_EQ(counters("counted").value("recorded_data").toInt(), 12);
    EXPECT_EQ(counters("counted").value("parsed_data").toInt(), 12);
    EXPECT_GT(QFileInfo(path("counted", ".raw.txt")).size(), 0);
    EXPECT_FALSE(QFile::exists(path("counted", ".psdata")));
}

// The presence output has one line for each recorded frame: the last frame's
// line is written before the end of the recording closes the file, and the
// frames that come after the end get none.
TEST_F(Recording, ThePresenceOutputHasALineForEachRecordedFrame)
{
    connectBoard();
    ASSERT_TRUE(switchApplication(RadarConstants::PresenceSensing));
    modeRecording()->setApplicationOutput(true);
    for (const int frames : {50, 33})
    {
        SCOPED_TRACE(frames);
        hostRecording()->setNumOfFrames(frames);
        const QString base = QStringLiteral("presence_%1").arg(frames);
        name(base);
        pipeline()->startRecording();
        ASSERT_TRUE(pipeline()->isRecordingActive());
        ASSERT_TRUE(runUntil([&] { return !pipeline()->isRecordingActive(); }));
        ASSERT_TRUE(runFrames(5));
        QFile lines(path(base, ".psdata"));
        ASSERT_TRUE(lines.open(QIODevice::ReadOnly));
        EXPECT_EQ(lines.readAll().count("\r\n"), frames);
        EXPECT_TRUE(runUntil([&] { return framesInFile(base) == frames; }));
    }
}

TEST_F(Recording, EveryEndOfAnOpenRecordingKeepsTheFramesAndTheirCount)
{
    struct Case
    {
        const char* name;
        std::function<void(const QString& uuid)> end;
        bool connectedAfter;
    };
    const Case cases[] = {
        {"stopped by the user", [this](const QString&) { pipeline()->stopRecording(); }, true},
        {"acquisition stopped", [this](const QString&) { coordinator()->stopAcquisition(); }, true},
        {"board unplugged", [this](const QString& uuid) { m_harness->unplugBoard(uuid); }, false},
    };
    hostRecording()->setNumOfFrames(0); // until stopped
    for (const Case& c : cases)
    {
        const QString uuid = connectBoard();
        name(c.name);
        pipeline()->startRecording();
        ASSERT_TRUE(pipeline()->isRecordingActive()) << c.name;
        ASSERT_TRUE(runFrames(40)) << c.name; // more than one batch
        c.end(uuid);
        ASSERT_TRUE(runUntil([&] { return !pipeline()->isRecordingActive(); })) << c.name;
        // The writer drains its queue after the recording ended, and the count
        // follows each flushed batch: a count matching the file is final only
        // once the frames recorded before the end are in.
        ASSERT_TRUE(runUntil([&] { return countMatchesFile(c.name) && framesInFile(c.name) >= 40; }))
            << c.name << ": " << framesInFile(c.name) << " frames in the file, "
            << counters(c.name).value("recorded_data").toInt(-1) << " counted";
        EXPECT_EQ(coordinator()->isConnected(), c.connectedAfter) << c.name;
        if (coordinator()->isConnected())
            m_harness->disconnectDevice(m_harness->devices().first());
        ASSERT_TRUE(runUntil([&] { return !coordinator()->isConnected(); })) << c.name;
        if (!c.connectedAfter)
            continue;
        ASSERT_TRUE(m_harness->unplugBoard(uuid));
        ASSERT_TRUE(runUntil([&] { return m_harness->devices().isEmpty(); })) << c.name;
    }
}

TEST_F(Recording, ClosingTheHostFinishesTheRecordingOnDiskAndClosesTheBoard)
{
    const QString uuid = connectBoard();
    hostRecording()->setNumOfFrames(0);
    name("closed");
    pipeline()->startRecording();
    ASSERT_TRUE(runFrames(40));
    m_harness->stop();
    EXPECT_GE(framesInFile("closed"), 40);
    EXPECT_TRUE(countMatchesFile("closed"));
    qdx_Sim_Board_Stats_t stats{};
    ASSERT_EQ(qdx_sim_board_stats(uuid.toLatin1().constData(), &stats), 0u);
    EXPECT_EQ(stats.open_handles, 0u);
}

TEST_F(Recording, ANewRecordingLeavesTheRunningConversionAlone)
{
    connectBoard();
    modeRecording()->setTxtFile(true);
    hostRecording()->setNumOfFrames(40);
    name("first");
    std::vector<bool> parsing;
    QObject::connect(pipeline(), &IRadarDataProcessing::isParsingActiveChanged, m_scope.get(),
                     [&](bool on) { parsing.push_back(on); });
    pipeline()->startRecording();
    ASSERT_TRUE(
        runUntil([&] { return !parsing.empty() || counters("first").value("parsed_data").toInt() > 0; }));
    name("second");
    hostRecording()->setNumOfFrames(10);
    pipeline()->startRecording();
    // Both conversions run to their end.
    EXPECT_TRUE(runUntil([&] { return counters("second").value("parsed_data").toInt() == 10; }));
    EXPECT_TRUE(runUntil([&] { return counters("first").value("parsed_data").toInt() == 40; }));
    EXPECT_TRUE(runUntil([&] { return !pipeline()->isParsingActive(); }));
    // Parsing is active while either runs: one span when they overlap, two
    // when the first ended before the second began, and it ends inactive.
    ASSERT_TRUE(parsing.size() == 2 || parsing.size() == 4) << parsing.size();
    for (size_t i = 0; i < parsing.size(); ++i)
        EXPECT_EQ(parsing[i], i % 2 == 0) << i;
}

TEST_F(Recording, AFolderThatCannotBeWrittenIsAnErrorForTheUser)
{
    connectBoard();
    // A plain file where the folder should be.
    const QString blocker = QDir(m_recordings.path()).filePath("not-a-folder");
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    hostRecording()->setDefaultRecordingPath(QUrl::fromLocalFile(blocker));
    hostRecording()->setNumOfFrames(5);
    configuration()->userSettings()->recording()->setTxtFile(true);
    m_harness->userMessages();
    pipeline()->startRecording();
    // One message that names the file; no recording runs, none finishes, and
    // no conversion of a file that is not there follows.
    EXPECT_FALSE(pipeline()->isRecordingActive());
    QList<UserMessage> messages;
    ASSERT_TRUE(runUntil(
        [&]
        {
            messages = m_harness->userMessages();
            return std::any_of(messages.begin(), messages.end(),
                               [](const UserMessage& m)
                               { return m.type() == Constants::UserMessageType::Error; });
        }));
    ASSERT_TRUE(runFrames(5));
    messages = m_harness->userMessages();
    // The board's firmware notice may come meanwhile; it is not about the recording.
    messages.erase(std::remove_if(messages.begin(), messages.end(),
                                  [](const UserMessage& m)
                                  { return m.message().startsWith("New firmware"); }),
                   messages.end());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].type(), Constants::UserMessageType::Error);
    EXPECT_EQ(messages[0].message(), "Cannot write to recording file!");
    EXPECT_TRUE(messages[0].details().contains(blocker)) << messages[0].details().toStdString();
    EXPECT_FALSE(pipeline()->isParsingActive());
    EXPECT_FALSE(pipeline()->isRecordingActive());
}

TEST_F(Recording, NoConfigurationIsAppliedWhileRecording)
{
    connectBoard();
    hostRecording()->setNumOfFrames(0); // until stopped
    name("locked");
    QObject* view = m_mode->view();
    ASSERT_NE(view, nullptr);
    const QString saved = m_folder.filePath("saved.json");
    bool ok = false;
    ASSERT_TRUE(
        QMetaObject::invokeMethod(view, "saveConfiguration", Q_RETURN_ARG(bool, ok), Q_ARG(QString, saved)));
    ASSERT_TRUE(ok);
    int pauses = 0;
    QObject::connect(coordinator(), &IRadarSubmoduleCoordinator::isAcquisitionActiveChanged, m_scope.get(),
                     [&](bool active) { pauses += active ? 0 : 1; });

    pipeline()->startRecording();
    ASSERT_TRUE(runFrames(3));
    const float maxRange = applied()->metrics()->maxRangeM();
    edited()->metrics()->setMaxRangeM(maxRange / 2);
    edited()->recalcConfig();
    // Each is refused: false where the call tells, and in any case the
    // recording, the acquisition and the applied configuration stay.
    auto viewCall = [view](const char* method)
    {
        bool result = false;
        QMetaObject::invokeMethod(view, method, Q_RETURN_ARG(bool, result));
        return result;
    };
    struct Attempt
    {
        const char* name;
        std::function<bool()> apply;
    };
    const Attempt attempts[] = {
        {"coordinator: edited", [this] { return coordinator()->applyGuiConfiguration(); }},
        {"coordinator: defaults", [this] { return coordinator()->applyDefaultConfiguration(); }},
        {"view: Apply", [&] { return viewCall("applyGuiConfiguration"); }},
        {"view: Load default settings",
         [&] { return !QMetaObject::invokeMethod(view, "applyDefaultConfiguration"); }},
        {"view: Load Settings from JSON",
         [&]
         {
             bool loaded = true;
             QMetaObject::invokeMethod(view, "applyConfiguration", Q_RETURN_ARG(bool, loaded),
                                       Q_ARG(QString, saved));
             return loaded;
         }},
    };
    for (const Attempt& attempt : attempts)
    {
        SCOPED_TRACE(attempt.name);
        EXPECT_FALSE(attempt.apply());
        m_harness->processEvents(20);
        EXPECT_TRUE(pipeline()->isRecordingActive());
        EXPECT_EQ(pauses, 0) << "the acquisition was paused";
        EXPECT_FLOAT_EQ(applied()->metrics()->maxRangeM(), maxRange);
    }
    ASSERT_TRUE(runFrames(3));
    EXPECT_TRUE(pipeline()->isRecordingActive());
    pipeline()->stopRecording();
    // Once the recording is over the edits apply.
    EXPECT_TRUE(coordinator()->applyGuiConfiguration());
    EXPECT_NEAR(applied()->metrics()->maxRangeM(), maxRange / 2, 0.1);
}

TEST_F(Recording, ABoardLostWhileRecordingIsToldBeforeTheRecordingsEnd)
{
    const QString uuid = connectBoard();
    hostRecording()->setNumOfFrames(0);
    name("lost");
    pipeline()->startRecording();
    ASSERT_TRUE(runFrames(3));
    const QList<UserMessage> messages = unplugAndCollectMessages(uuid);
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_EQ(messages.first().type(), Constants::UserMessageType::Error);
    EXPECT_TRUE(messages.first().message().contains("Communication with device failed") ||
                messages.first().message().contains("Too many timeouts"))
        << messages.first().message().toStdString();
}

// A fetch that fails for a reason the device does not know stops the
// acquisition; the user reads the failure before the end of the recording
// it caused, as for a lost board.
TEST_F(Recording, AnUnknownFetchErrorIsToldBeforeTheRecordingsEnd)
{
    const QString uuid = connectBoard();
    hostRecording()->setNumOfFrames(0);
    name("refused");
    pipeline()->startRecording();
    ASSERT_TRUE(runFrames(3));
    const int linesBefore = m_harness->logLines().size();
    qdx_sim_inject_error(QDX_SIM_OP_NEXT_FRAME, uuid.toLatin1().constData(), QDX_ERROR_DEVICE_BUSY, 1);
    ASSERT_TRUE(runUntil([&] { return !pipeline()->isRecordingActive(); }));
    m_harness->processEvents(200);

    QStringList told;
    for (const QString& line : m_harness->logLines().mid(linesBefore))
        if (line.contains(QLatin1String("Message for user:")))
            told << line;
    ASSERT_EQ(told.size(), 2) << told.join('\n').toStdString();
    EXPECT_TRUE(told[0].contains(QLatin1String("Cannot fetch data from Radar"))) << told[0].toStdString();
    EXPECT_TRUE(told[1].contains(QLatin1String("Recording has finished"))) << told[1].toStdString();
    const QList<UserMessage> shown = m_harness->userMessages();
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.last().message(), QStringLiteral("Recording has finished"));
    EXPECT_TRUE(coordinator()->isConnected()) << "the board stays open";
}
