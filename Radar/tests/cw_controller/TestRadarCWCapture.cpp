// One-frame capture on a simulated board: the charts follow the captured
// frame, an applied configuration drops it, a range-spectrum change keeps
// it, and the logged file is named, counted and restored as users expect.

#include "CwControllerFixture.h"

#include <Radar/Common/Config/RangeSpectrumUserSettings.h>
#include <Radar/FMCW/CWMode/Config/RadarCWConfig.h>
#include <Radar/FMCW/CWMode/RadarCWDataProcessing.h>

#include <ISeriesChartData.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <memory>

using namespace CwTest;

namespace
{
// Points of one series, 0 when the chart has none.
int points(ISeriesChartData* chart, int series)
{
    // The chart hands out a heap-allocated iterator that the caller must delete, so a unique_ptr
    // holds it. The loop also tests the pointer, so a null iterator counts as zero points.
    std::unique_ptr<ISeriesChartData::Iterator> it(chart->iterator(series));
    int n = 0;
    while (it && it->hasNext())
    {
        it->next();
        ++n;
    }
    return n;
}

// Holds a CW configuration and its data processing on top of the controller fixture, with logging
// sent to a temporary folder. Tests normally call applyAndEmit first and then captureFrame,
// because the sample count and antennas come from the applied configuration.
class RadarCWCaptureTest : public ControllerTest
{
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        DeviceInfo& info = *config.deviceInfo();
        info.setDeviceName(QStringLiteral("ZR4310"));
        info.setNumRxAntennas(3);
        info.setNumTxAntennas(1);
        // Events of both objects land in one list, so a check for zero events covers the
        // configuration as well as the processing.
        events.watch(&config);
        events.watch(&processing);
        ASSERT_TRUE(tmp.isValid());
        // Exports go into the temporary folder, which QTemporaryDir removes with everything in it
        // when the fixture is destroyed.
        config.userSettings()->loggingConfiguration()->setLoggingPath(tmp.path());
    }

    // Applies the board's defaults with 64 samples on Rx 1 and 3, emitting.
    void applyAndEmit()
    {
        // ASSERT macros return from the current function, which is why this helper returns void. A
        // failure here is recorded, but it ends only the helper and not the test that called it.
        ASSERT_TRUE(config.applyDefaultConfig());
        // Antenna indexes count from 1. Leaving out Rx 2 gives two series for three antennas, so
        // series 1 belongs to Rx 3, as the logged column name Tx1Rx3 shows.
        config.guiConfig()->rxAntennas()->setFromIndexes({1, 3});
        config.guiConfig()->params()->setRxNumSamples(64);
        ASSERT_TRUE(config.applyGuiConfig());
        ASSERT_TRUE(controller.startEmission());
    }

    QStringList csvFiles() const { return QDir(tmp.path()).entryList({"*.csv"}, QDir::Files, QDir::Name); }

    // The declaration order matters: config receives the address of rangeSpectrum, and processing
    // that of config. Members are built from top to bottom and destroyed in reverse, so each one
    // outlives its user.
    RangeSpectrumUserSettings rangeSpectrum;
    RadarCWConfig config{&controller, &rangeSpectrum};
    RadarCWDataProcessing processing{&broker, &controller, &config};
    QTemporaryDir tmp;
};

TEST_F(RadarCWCaptureTest, ChartsShowTheCapturedFrameUntilTheNextApply)
{
    // The spy is created before the first apply, so the signal numbers below count from the start
    // of the test. The signal's first argument tells whether the charts now hold a frame.
    QSignalSpy updated(&processing, &RadarCWDataProcessing::chartsDataUpdated);
    applyAndEmit();
    // Both pointers are fetched once and used to the end of the test, so the processing must
    // refill these chart objects rather than replace them.
    ISeriesChartData* time = processing.getChartData(Constants::Chart::TimeDomain);
    ISeriesChartData* frequency = processing.getChartData(Constants::Chart::FrequencyDomain);
    EXPECT_EQ(processing.getChartData(Constants::Chart::RangeDoppler), nullptr);
    // Applying the defaults and then the GUI settings has produced two updates, and starting the
    // emission adds none. The series already match the two enabled antennas although they hold no
    // points yet.
    ASSERT_EQ(updated.size(), 2);
    EXPECT_FALSE(updated.at(1).at(0).toBool());
    EXPECT_EQ(time->seriesCount(), 2);
    EXPECT_EQ(frequency->seriesCount(), 2);
    EXPECT_EQ(points(time, 0), 0);
    // The spectrum's axis follows the applied sampling rate.
    EXPECT_GT(config.deviceConfig()->frequencyDomainAxis()->max(), 0.0f);

    ASSERT_TRUE(processing.captureFrame());
    ASSERT_EQ(updated.size(), 3);
    EXPECT_TRUE(updated.at(2).at(0).toBool());
    EXPECT_EQ(points(time, 0), 64);
    EXPECT_EQ(points(time, 1), 64);
    EXPECT_GT(points(frequency, 0), 0);
    EXPECT_TRUE(processing.hasFrame());

    // A changed spectrum setting keeps the frame and recomputes its spectrum.
    config.runtimeUpdate();
    ASSERT_EQ(updated.size(), 4);
    EXPECT_TRUE(updated.at(3).at(0).toBool());
    EXPECT_EQ(points(time, 0), 64);

    // The settings are the same as before, yet applying them still empties the charts and drops
    // the frame.
    ASSERT_TRUE(config.applyGuiConfig());
    ASSERT_EQ(updated.size(), 5);
    EXPECT_FALSE(updated.at(4).at(0).toBool());
    EXPECT_EQ(points(time, 0), 0);
    EXPECT_FALSE(processing.hasFrame());
    EXPECT_EQ(events.size(), 0);
}

TEST_F(RadarCWCaptureTest, FailedCaptureKeepsThePreviousFrame)
{
    applyAndEmit();
    ASSERT_TRUE(processing.captureFrame());
    // This spy starts after the good capture, so its expected size of 0 means that the failed
    // capture announced no update at all.
    QSignalSpy updated(&processing, &RadarCWDataProcessing::chartsDataUpdated);
    qdx_sim_inject_error(QDX_SIM_OP_CW_CAPTURE_FRAME, nullptr, QDX_ERROR_DOMAIN, 1);

    EXPECT_FALSE(processing.captureFrame());
    EXPECT_EQ(updated.size(), 0);
    EXPECT_EQ(points(processing.getChartData(Constants::Chart::TimeDomain), 0), 64);
    EXPECT_TRUE(processing.hasFrame());
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events.events().at(0).message, QStringLiteral("Failed to get frame for CW mode"));
}

TEST_F(RadarCWCaptureTest, RefusedSpectrumIsReportedWhileTheTimeDomainStillWorks)
{
    // The refusal must be set before the configuration is applied, because the event is raised
    // while applying and not while capturing.
    sdk.refuseRangeSpectrum = true;
    applyAndEmit();
    const Event refused{
        RadarEventCode::Error,
        "Range Spectrum not configured properly. Processing of data will be continued without this step",
        "Range Spectrum calculator is NULL"};
    // Two applies run inside applyAndEmit and the refusal may be reported more than once, so only
    // a minimum count and the last event are checked.
    ASSERT_GE(events.size(), 1);
    EXPECT_EQ(events.events().last(), refused);

    // Clearing here makes the final check cover the capture alone: it succeeds, leaves the
    // spectrum without points and does not repeat the error.
    events.clear();
    ASSERT_TRUE(processing.captureFrame());
    EXPECT_EQ(points(processing.getChartData(Constants::Chart::TimeDomain), 0), 64);
    EXPECT_EQ(points(processing.getChartData(Constants::Chart::FrequencyDomain), 0), 0);
    EXPECT_EQ(events.size(), 0);
}

TEST_F(RadarCWCaptureTest, LoggedFrameGoesToATimestampedFileAndTheNameIsRestored)
{
    applyAndEmit();
    ASSERT_TRUE(processing.captureFrame());
    LoggingConfiguration& logging = *config.userSettings()->loggingConfiguration();
    ASSERT_EQ(logging.loggingFileName(), QStringLiteral("CWmode_datalog"));
    QSignalSpy nameChanges(&logging, &LoggingConfiguration::loggingFileNameChanged);

    processing.logOneFrame();
    processing.logOneFrame();

    EXPECT_EQ(logging.loggingFileName(), QStringLiteral("CWmode_datalog"));
    // Each export changes the file name to the timestamped one and then back again, so two exports
    // give at least 2 x 2 = 4 changes.
    EXPECT_GE(nameChanges.size(), 4);
    const QStringList files = csvFiles();
    // Two exports within one second must not overwrite each other.
    ASSERT_EQ(files.size(), 2) << files.join(' ').toStdString();
    // Eight digits of date and six of time follow the prefix. The suffix _2 is optional because
    // the clock may move on to the next second between the two exports, and then neither name
    // needs it.
    const QRegularExpression pattern(QStringLiteral("^CWmode_datalog_\\d{8}-\\d{6}(_2)?\\.csv$"));
    for (const QString& name : files)
    {
        EXPECT_TRUE(pattern.match(name).hasMatch()) << name.toStdString();
        QFile file(QDir(tmp.path()).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The file is opened without text translation and split at the line feed only, so each
        // line keeps its carriage return, as the column row checked below shows.
        const QList<QByteArray> lines = file.readAll().split('\n');
        // 37 header rows, the column row, 64 samples, and the empty rest after the last line end.
        EXPECT_EQ(lines.size(), 37 + 1 + 64 + 1);
        EXPECT_EQ(lines.at(37), QByteArray("Tx1Rx1,Tx1Rx3\r"));
    }
    EXPECT_EQ(events.size(), 0);

    // After an applied configuration there is nothing to log.
    ASSERT_TRUE(config.applyGuiConfig());
    processing.logOneFrame();
    EXPECT_EQ(csvFiles().size(), 2);
}

TEST_F(RadarCWCaptureTest, UnusableFolderOrFileIsReported)
{
    applyAndEmit();
    ASSERT_TRUE(processing.captureFrame());
    LoggingConfiguration& logging = *config.userSettings()->loggingConfiguration();

    logging.setLoggingPath(QDir(tmp.path()).filePath(QStringLiteral("missing/deeper")));
    processing.logOneFrame();
    EXPECT_EQ(events.events(), (QVector<Event>{{RadarEventCode::Warning, "Path is not valid", QString()}}));

    // A name the file system refuses (longer than a file name may be).
    events.clear();
    logging.setLoggingPath(tmp.path());
    const QString tooLong(300, QLatin1Char('x'));
    logging.setLoggingFileName(tooLong);
    processing.logOneFrame();
    // The timestamp in the refused name is not known here. The details are therefore checked in
    // two halves, the path up to the underscore and the ending with the system's error text.
    const QString refusedPath = QDir(tmp.path()).filePath(tooLong + QStringLiteral("_"));
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events.events()[0].code, RadarEventCode::Error);
    EXPECT_EQ(events.events()[0].message, QStringLiteral("Cannot write header data to csv file!"));
    EXPECT_TRUE(events.events()[0].details.startsWith(refusedPath))
        << events.events()[0].details.toStdString();
    EXPECT_TRUE(events.events()[0].details.endsWith(QStringLiteral(".csv: ") +
                                                    QString::fromLocal8Bit(std::strerror(ENAMETOOLONG))))
        << events.events()[0].details.toStdString();
    // The prefix is put back after a failed export too, not only after a successful one.
    EXPECT_EQ(logging.loggingFileName(), tooLong);
    EXPECT_TRUE(csvFiles().isEmpty());

    // A prefix with a path in it would write outside the logging folder.
    const QString logs = QDir(tmp.path()).filePath(QStringLiteral("logs"));
    // The folder sub really exists, so the prefix sub/x is refused for its separator and not for a
    // missing folder. The backslash is refused as well, even where the file system would allow it
    // in a name.
    ASSERT_TRUE(QDir().mkpath(QDir(logs).filePath(QStringLiteral("sub"))));
    logging.setLoggingPath(logs);
    for (const QString& prefix :
         {QStringLiteral("../escaped"), QStringLiteral("sub/x"), QStringLiteral("..\\x")})
    {
        events.clear();
        logging.setLoggingFileName(prefix);
        processing.logOneFrame();
        EXPECT_EQ(events.events(),
                  (QVector<Event>{{RadarEventCode::Warning,
                                   "File name prefix cannot contain path separators (/ or \\)", prefix}}))
            << prefix.toStdString();
        EXPECT_EQ(logging.loggingFileName(), prefix);
    }
    // The search starts above the logging folder and goes through its subfolders, because
    // ../escaped would land beside logs and sub/x below it.
    QDirIterator written(tmp.path(), {QStringLiteral("*.csv")}, QDir::Files, QDirIterator::Subdirectories);
    EXPECT_FALSE(written.hasNext()) << written.next().toStdString();
}
} // namespace
