// The one-frame CSV file, byte for byte against a hand-made file: header
// rows, column row and data rows.

#include <Radar/Common/DeviceInfo.h>
#include <Radar/FMCW/CWMode/Config/RadarCWConfig.h>
#include <Radar/FMCW/CWMode/RadarCWFileLogging.h>

#include <Broker.h>
#include <QdxKit.h>

#include <Core/LoggingConfiguration.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <ScratchFileSystem.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace
{
// Rx 1 and 3 with Tx 2, three samples each.
const char* const kExpected = "# Sensor Sorvan GUI Radar\r\n"
                              "# Version: 3.1.0\r\n"
                              "<date>\r\n"
                              "# Device Name: %1\r\n"
                              "# Base Board: RadarBaseboardHBX9\r\n"
                              "# Min RF Freq: 57000000000 [Hz]\r\n"
                              "# Max RF Freq: 64000000000 [Hz]\r\n"
                              "# TX Antennas: 2\r\n"
                              "# RX Antennas: 4\r\n"
                              "\r\n"
                              "## Tx Parameters\r\n"
                              "# Rf Center Frequency [GHz]: 60.5\r\n"
                              "# DAC: 7\r\n"
                              "# Tx Mask: 2\r\n"
                              "# Duty Cycle [%]: 30\r\n"
                              "\r\n"
                              "## Test Signal Generator\r\n"
                              "# Mode: Baseband Test\r\n"
                              "# Frequency [Hz]: 1500.25\r\n"
                              "\r\n"
                              "## Rx Parameters\r\n"
                              "# Rx Mask: 5\r\n"
                              "# Num Samples: 3\r\n"
                              "# Sampling Rate [Hz]: 1250000\r\n"
                              "\r\n"
                              "## Baseband Parameters\r\n"
                              "# Gain of the High Pass Filter: +30 [dB]\r\n"
                              "# Cutoff frequency of the High Pass Filter: 45 [kHz]\r\n"
                              "# Gain of the Bandpass amplifier: +25 [dB]\r\n"
                              "# Cutoff frequency of the of the Anti-Alias Filter: %2\r\n"
                              "\r\n"
                              "## ADC Parameters\r\n"
                              "# Sampling time: 100 [ns]\r\n"
                              "# Num of Conversions: 3 conversions\r\n"
                              "# Oversampling Factor: 4x\r\n"
                              "# Double MSB time: TRUE\r\n"
                              "\r\n"
                              "Tx2Rx1,Tx2Rx3\r\n"
                              "0.500000,1.000000\r\n"
                              "-0.250000,-1.000000\r\n"
                              "0.000000,0.123457\r\n";

// One chip variant as a test parameter. The name goes into the device info and fills %1 of
// kExpected, and antiAlias is the text expected for %2. The cutoff set on the configuration is the
// same for every variant, so a difference in that row comes from the chip's name alone.
struct Chip
{
    const char* name;
    const char* antiAlias;
};

// GoogleTest finds this overload through the argument's namespace and prints the chip's name in
// failure messages. Without it the parameter would be shown as raw bytes, mostly pointer values.
void PrintTo(const Chip& chip, std::ostream* out)
{
    *out << chip.name;
}

// Holds a configuration whose values reappear in the rows of kExpected, so a changed setter
// argument needs the same change there. The constructor fills it, frame() supplies the samples,
// and written() reads back what the logger left in the temporary folder.
class RadarCWCsvExport : public ::testing::TestWithParam<Chip>
{
protected:
    RadarCWCsvExport()
    {
        // This is process-wide state and ends up in the "# Version:" row.
        QCoreApplication::setApplicationVersion(QStringLiteral("3.1.0"));
        // Numbers must not follow the user's locale.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));

        DeviceInfo& info = *config.deviceInfo();
        info.setDeviceName(QString::fromLatin1(GetParam().name));
        info.setDeviceFirmwareName(QStringLiteral("RadarBaseboardHBX9"));
        // Both limits exceed 32 bits (57000000000 against at most 4294967295), hence the ull
        // literals. The rows must show them as plain digits, without exponent or grouping.
        info.setMinRfFrequencyHz(57000000000ull);
        info.setMaxRfFrequencyHz(64000000000ull);
        info.setNumRxAntennas(4);
        info.setNumTxAntennas(2);

        RadarDeviceCWConfig& device = *config.deviceConfig();
        RadarCWParams& p = *device.params();
        // As a float this literal is 60500000768, because neighbouring floats are 4096 apart at
        // this size. The expected "60.5" therefore relies on the GHz value being rounded when it
        // is printed.
        p.setRfCenterFrequency(60.5e9f);
        p.setDac(7);
        p.setDutyCycle(30);
        p.setTestSignalMode(QStringLiteral("Baseband Test"));
        // 1500.25 is exact in binary, so the row must show both decimals. It is also one of the
        // values where the German default locale would put a comma.
        p.setTestSignalFrequency(1500.25f);
        p.setRxNumSamples(3);
        p.setSamplingRate(1250000);
        p.setBasebandGainHighPass(30);
        p.setBasebandHpCutoffFreq(45);
        p.setBasebandGainAmplifier(25);
        // Set for all chips, including the two whose row must read "N/A". That text thus has to
        // come from the chip and not from a missing value.
        p.setBasebandAafCutoffFreq(1000);
        p.setAdcSamplingTime(100);
        p.setAdcNumOfConversions(QStringLiteral("3 conversions"));
        p.setAdcOversamplingFactor(QStringLiteral("4x"));
        p.setAdcDoubleMSB(true);
        // Antenna indexes count from 1 and index n becomes mask bit n-1. Tx {2} gives the mask 2,
        // and Rx {1, 3} gives 1 + 4 = 5, as in the "Tx Mask" and "Rx Mask" rows.
        device.txAntennas()->setFromIndexes({2});
        device.rxAntennas()->setFromIndexes({1, 3});

        logging.setLoggingPath(dir.path());
        // With a custom name the result is export.csv in the temporary folder, which is the path
        // written() opens.
        logging.setIsCustomFileName(true);
        logging.setLoggingFileName(QStringLiteral("export"));
    }
    // The default locale belongs to the process, so it is put back to C before another test in the
    // same program runs.
    ~RadarCWCsvExport() override { QLocale::setDefault(QLocale::c()); }

    // Two matrices of three samples, one matrix for each enabled Rx antenna. They are counted by
    // position and not by antenna number: mat[0] becomes the column Tx2Rx1 and mat[1] the column
    // Tx2Rx3. A data row takes the same sample from both, so the first one is "0.500000,1.000000".
    SharedFrame frame()
    {
        std::shared_ptr<qdx_Frame_R_t> made = broker.createFrame(2, 1, 3);
        const float first[] = {0.5f, -0.25f, 0.0f};
        // The last value has seven decimals to show the rounding to six: 0.1234567 is written as
        // 0.123457.
        const float second[] = {1.0f, -1.0f, 0.1234567f};
        for (int s = 0; s < 3; ++s)
        {
            made->mat[0].data[s] = first[s];
            made->mat[1].data[s] = second[s];
        }
        return made;
    }

    // The file as written, with the date row checked and replaced.
    QString written()
    {
        QFile file(QDir(dir.path()).filePath(QStringLiteral("export.csv")));
        // The marker text makes a missing file fail the comparison with a readable message.
        if (!file.open(QIODevice::ReadOnly))
            return QStringLiteral("<no file>");
        QString content = QString::fromUtf8(file.readAll());
        // In multiline mode the anchors work per row, and the carriage return before the line feed
        // is matched explicitly and put back by the replacement. A date row of another form, such
        // as one with a two-letter day name, is left as it is, and the comparison with "<date>"
        // then fails.
        const QRegularExpression date(
            QStringLiteral(
                "^# Date & time: [A-Z][a-z]{2} [A-Z][a-z]{2} \\d{1,2} \\d{2}:\\d{2}:\\d{2} \\d{4}\r$"),
            QRegularExpression::MultilineOption);
        return content.replace(date, QStringLiteral("<date>\r"));
    }

    QdxKit sdk;
    // Broker takes the address of sdk, so sdk has to be declared first; it is then also destroyed
    // after it.
    Broker broker{&sdk};
    // Built without a controller or spectrum settings: the export needs just the values stored in
    // the configuration.
    RadarCWConfig config{nullptr, nullptr};
    LoggingConfiguration logging;
    QTemporaryDir dir;
};

TEST_P(RadarCWCsvExport, WritesHeaderColumnsAndSamplesExactly)
{
    RadarCWFileLogging fileLogging;
    // Both spies have to exist before writeFrame(), since the signals are expected during that
    // call and no event loop runs afterwards.
    QSignalSpy finished(&fileLogging, &CSVFileLogging::finishedLogging);
    QSignalSpy errors(&fileLogging, &CSVFileLogging::errorDetected);
    ASSERT_TRUE(fileLogging.startLogging(&logging));
    fileLogging.writeFrame(&config, frame());

    EXPECT_EQ(finished.size(), 1);
    EXPECT_EQ(errors.size(), 0);
    // One frame completes the export, so logging has ended without a call to stop it.
    EXPECT_FALSE(fileLogging.isLogging());
    // The two-argument arg() fills %1 and %2 in one pass. The "[%]" of the duty cycle row
    // survives, because a percent sign marks a place only when a number follows it.
    const QString expected = QString::fromLatin1(kExpected).arg(GetParam().name, GetParam().antiAlias);
    EXPECT_EQ(written().toStdString(), expected.toStdString());
}

// This covers each TEST_P of the fixture, also those further down. The chip's name becomes the
// test's suffix, so it may hold only letters, digits and underscores and must be unique.
INSTANTIATE_TEST_SUITE_P(RadarCWCsv, RadarCWCsvExport,
                         ::testing::Values(Chip{"ZR4330", "N/A"}, Chip{"ZR4310", "N/A"},
                                           Chip{"ZR4311P", "1000 [kHz]"}),
                         [](const ::testing::TestParamInfo<Chip>& info)
                         { return std::string(info.param.name); });

// Without a frame only the header and the column row are written.
TEST_P(RadarCWCsvExport, MissingFrameGivesTheHeaderOnly)
{
    RadarCWFileLogging fileLogging;
    ASSERT_TRUE(fileLogging.startLogging(&logging));
    fileLogging.writeFrame(&config, nullptr);
    const QString full = QString::fromLatin1(kExpected).arg(GetParam().name, GetParam().antiAlias);
    // The expected text is cut right after the column row: 13 characters of column names plus the
    // two of the line end make 15.
    EXPECT_EQ(written().toStdString(),
              full.left(full.indexOf(QStringLiteral("Tx2Rx1,Tx2Rx3\r\n")) + 15).toStdString());
}

// An export on a full disk: an error with the file and the reason, and no
// cut file under the export's name.
TEST_P(RadarCWCsvExport, AFullDiskLeavesNoCutFileAndSaysWhy)
{
    ScratchFileSystem fs;
    SCRATCH_FS_OR_SKIP(fs);
    struct PastTheSpaceProbe : RadarCWFileLogging
    {
        // Reports 2^40 bytes (1 TiB) free, so a check of the free space cannot end the export
        // early and the write itself meets the full disk.
        qint64 availableBytes() const override { return qint64{1} << 40; }
    } fileLogging;
    logging.setLoggingPath(QString::fromStdString(fs.path()));
    QSignalSpy errors(&fileLogging, &CSVFileLogging::errorDetected);
    ASSERT_TRUE(fileLogging.startLogging(&logging));
    // Filled only after startLogging() succeeded, so that the error has to come from writeFrame().
    ASSERT_TRUE(fs.fill());

    fileLogging.writeFrame(&config, frame());

    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors.at(0).at(0).toString(), QStringLiteral("Cannot write header data to csv file!"));
    // The reason is the system's own text for ENOSPC, taken at run time because its wording
    // differs between platforms.
    EXPECT_EQ(errors.at(0).at(1).toString().toStdString(),
              (logging.fullFilePath() + ": " + QString::fromLocal8Bit(std::strerror(ENOSPC))).toStdString());
    EXPECT_FALSE(fileLogging.isLogging());
    // An empty listing also rules out a temporary file left beside the target.
    EXPECT_EQ(fs.listing(), "");
}
// Each export has a new name: what killed exports left goes at the next
// export into the folder, while a save still running and other files stay.
TEST_P(RadarCWCsvExport, AnExportRemovesWhatKilledExportsLeft)
{
    const QDir folder(dir.path());
    // The first two are abandoned temporary files and must go, even though the second belongs to
    // another export name. The third has the same form but is locked below. The others each miss
    // part of the pattern: a suffix that is not hexadecimal, a finished export, a file that is not
    // a CSV, and two unrelated names.
    const QStringList names{QStringLiteral(".export_20210607-212353.csv.sorvan-save-0000000000001a2b"),
                            QStringLiteral(".other_20210607-212354_2.csv.sorvan-save-00000000deadbeef"),
                            QStringLiteral(".export_20210607-212355.csv.sorvan-save-000000000000003c"),
                            QStringLiteral(".export_20210607-212356.csv.sorvan-save-notes"),
                            QStringLiteral("export_20210607-212357.csv"),
                            QStringLiteral(".settings.json.sorvan-save-0000000000000012"),
                            QStringLiteral("notes.txt"),
                            QStringLiteral("report.csv.tmp-5eed")};
    for (const QString& name : names)
    {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("part of a file");
    }
    // The lock a running save holds on its temporary file.
    const int busy =
        ::open(QFile::encodeName(folder.filePath(names.at(2))).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(busy, 0);
    // A flock lock belongs to the open file description, so it also conflicts with a second open
    // in this same process. That lets the test play the other, still running save. The descriptor
    // must stay open until writeFrame() has returned, because closing it releases the lock.
    ASSERT_EQ(::flock(busy, LOCK_EX), 0);

    RadarCWFileLogging fileLogging;
    ASSERT_TRUE(fileLogging.startLogging(&logging));
    fileLogging.writeFrame(&config, frame());
    ::close(busy);

    // The Hidden filter is needed because the temporary names start with a dot. The sorted list
    // holds the six survivors and the new export.csv.
    EXPECT_EQ(folder.entryList(QDir::Files | QDir::Hidden, QDir::Name).join(QLatin1Char(' ')).toStdString(),
              ".export_20210607-212355.csv.sorvan-save-000000000000003c "
              ".export_20210607-212356.csv.sorvan-save-notes .settings.json.sorvan-save-0000000000000012 "
              "export.csv export_20210607-212357.csv notes.txt report.csv.tmp-5eed");
}
} // namespace
