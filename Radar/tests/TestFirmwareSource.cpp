/*
 * Checks which firmware image is offered for a board, working on files in a temporary folder.
 * RadarFirmwareSource picks the highest version among the file names that match its pattern, and
 * offers it only if it is above the board's own version. An empty string means no offer.
 * FirmwareVersion supplies the number parsing and comparison, tested directly at the end.
 */
#include <Radar/Common/FirmwareVersion.h>
#include <Radar/Common/RadarFirmwareSource.h>

#include "QtPrinting.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace
{
// SetUp() only composes the path; the folder first exists once addFile() runs, so a test can also
// start without one. The path ends in a slash because addFile() appends the name directly.
class RadarFirmwareFolder : public ::testing::Test
{
protected:
    void SetUp() override { m_folder = m_dir.filePath(QStringLiteral("firmware/radar/")); }

    void addFile(const QString& name)
    {
        QDir().mkpath(m_folder);
        QFile file(m_folder + name);
        // A failed ASSERT leaves this helper only; the calling test goes on with its failure
        // recorded.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, '\x5a'));
    }

    QTemporaryDir m_dir;
    QString m_folder;
};
} // namespace

TEST_F(RadarFirmwareFolder, NoFolderOrNoImageOffersNothing)
{
    RadarFirmwareSource source(m_folder);
    EXPECT_EQ(source.latestVersion(), QString());
    EXPECT_EQ(source.checkIfNewFirmwareIsAvailable(QStringLiteral("1.0.0")), QString());
    // Each file misses one half of the pattern: the first has the wrong prefix, the second the
    // wrong extension.
    addFile(QStringLiteral("OtherBoard_v9.0.0.bin"));
    addFile(QStringLiteral("RadarBaseboardHBX9_v9.0.0.txt"));
    EXPECT_EQ(source.checkIfNewFirmwareIsAvailable(QStringLiteral("1.0.0")), QString());
}

TEST_F(RadarFirmwareFolder, OffersOnlyANewerImage)
{
    addFile(QStringLiteral("RadarBaseboardHBX9_v2.1.0.bin"));
    addFile(QStringLiteral("RadarBaseboardHBX9_v2.3.0.bin"));
    RadarFirmwareSource source(m_folder);
    EXPECT_EQ(source.checkIfNewFirmwareIsAvailable(QStringLiteral("2.1.0")), QStringLiteral("2.3.0"));
    EXPECT_EQ(source.checkIfNewFirmwareIsAvailable(QStringLiteral("2.3.0")), QString());
    EXPECT_EQ(source.checkIfNewFirmwareIsAvailable(QStringLiteral("2.4.0")), QString());
    // A board whose version is unknown gets no offer, even with images present.
    EXPECT_EQ(source.checkIfNewFirmwareIsAvailable(QString()), QString());
}

TEST_F(RadarFirmwareFolder, VersionsCompareByNumberNotByText)
{
    // As text "1.9.0" would sort above "1.10.0", since '9' is greater than '1'. By number the
    // second field decides, 10 over 9.
    addFile(QStringLiteral("RadarBaseboardHBX9_v1.9.0.bin"));
    addFile(QStringLiteral("RadarBaseboardHBX9_v1.10.0.bin"));
    RadarFirmwareSource source(m_folder);
    EXPECT_EQ(source.latestVersion(), QStringLiteral("1.10.0"));
    EXPECT_EQ(source.checkIfNewFirmwareIsAvailable(QStringLiteral("1.9.2")), QStringLiteral("1.10.0"));
    EXPECT_EQ(source.checkIfNewFirmwareIsAvailable(QStringLiteral("1.11.0")), QString());
}

TEST(RadarFirmwareSourceFolder, FolderAndPattern)
{
    RadarFirmwareSource source;
    // Without an argument the folder is the one beside the executable, not one under the working
    // directory.
    EXPECT_EQ(source.firmwareDir(), QUrl::fromLocalFile(QCoreApplication::applicationDirPath() +
                                                        QStringLiteral("/firmware/radar/")));
    EXPECT_TRUE(source.firmwareDir().isLocalFile());
    EXPECT_EQ(source.filenamePattern(), QStringLiteral("RadarBaseboardHBX9*.bin"));
}

// A version's numbers are those a board can report, 32 bits each: beyond
// that a text names no version, however many digits it has.
TEST(FirmwareVersions, NumbersFitTheBoardsFields)
{
    // The limit is per field: 4294967295 is the largest 32-bit value and one more fails. Leading
    // zeros do not count, so the long text ending in 7 is simply 7. 18446744073709551616 is 2^64,
    // which would wrap to 0 in 64-bit arithmetic and pass as a small number.
    const struct
    {
        const char* text;
        bool fits;
        QVector<quint32> numbers;
    } cases[] = {
        {"2.10.0", true, {2, 10, 0}},
        {"0.0.0", true, {0, 0, 0}},
        {"4294967295.0.1", true, {4294967295u, 0, 1}},
        {"000000000000000000007.1.0", true, {7, 1, 0}},
        {"4294967296.0.0", false, {}},
        {"1.18446744073709551616.0", false, {}},
        {"99999999999999999999.0.0", false, {}},
    };
    for (const auto& c : cases)
    {
        QVector<quint32> numbers;
        EXPECT_EQ(FirmwareVersion::numbers(QString::fromLatin1(c.text), &numbers), c.fits) << c.text;
        // The output list is compared only for a text that parses; nothing is expected of it after
        // a failure.
        if (c.fits)
        {
            EXPECT_EQ(numbers, c.numbers) << c.text;
        }
    }
    // Such a text is never newer than a board's version.
    EXPECT_LT(FirmwareVersion::compare(QStringLiteral("4294967296.0.0"), QStringLiteral("0.0.1")), 0);
}
