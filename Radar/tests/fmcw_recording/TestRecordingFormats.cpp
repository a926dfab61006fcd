// The two raw-data recording formats byte for byte, what their readers do
// with truncated and corrupted files, and the file type by name.

#include "RecordingTestSupport.h"
#include <Radar/FMCW/StandardMode/RadarBinFile.h>
#include <Radar/FMCW/StandardMode/RadarFileType.h>
#include <Radar/FMCW/StandardMode/RadarTxtFile.h>

#include "../QtPrinting.h"

#include <QLocale>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>

using namespace recording_test;

namespace
{
void expectHeadersEqual(const RadarFileHeader& a, const RadarFileHeader& b)
{
    EXPECT_EQ(0, std::memcmp(&a, &b, sizeof(RadarFileHeader)));
    EXPECT_EQ(a.Magic, b.Magic);
    EXPECT_EQ(a.Version, b.Version);
    EXPECT_EQ(a.Mask_Rx_Antennas, b.Mask_Rx_Antennas);
    EXPECT_EQ(a.Lower_RF_Frequency_kHz, b.Lower_RF_Frequency_kHz);
    EXPECT_EQ(a.Frame_Period_sec, b.Frame_Period_sec);
}

// The bit pattern of a float, so bits(1.0f) is 0x3f800000. The copy through memcpy avoids the
// undefined behaviour of reading a float through an integer pointer.
uint32_t bits(float value)
{
    uint32_t word = 0;
    std::memcpy(&word, &value, sizeof word);
    return word;
}

// The inverse of bits, used to put any 32-bit pattern into a float, including ones that are not
// ordinary numbers.
float fromBits(uint32_t word)
{
    float value = 0.0f;
    std::memcpy(&value, &word, sizeof value);
    return value;
}

// A frame whose samples are handed to the binary writer in big-endian order,
// as the recorder does.
RadarFileFrame bigEndianFrame(int number, const std::vector<uint32_t>& words)
{
    // The floats made here carry swapped bytes and mean nothing as values on a little-endian host:
    // 0x3f800000 lies in memory as 3f 80 00 00. The frame number stays in host order, as the
    // writer converts that itself.
    RadarFileFrame frame;
    frame.frameNumber = number;
    for (uint32_t word : words)
        frame.samples.push_back(fromBits(qToBigEndian(word)));
    return frame;
}

// The text of smallHeader() in the text format, written out by hand.
const char* const kSmallHeaderText =
    "QDRT\r\n"
    "### Header must not be changed. Following Enum definitions used for parameters.\r\n"
    "## Modulation_Type_Enum_Def = {DOPPLER = 0, FMCW = 1}\r\n"
    "## Data_Format_Enum_Def = {DATA_REAL = 0, DATA_COMPLEX = 1, "
    "DATA_COMPLEX_INTERLEAVED = 2}\r\n"
    "## Chirp_Shape_Enum_Def = {UP_CHIRP = 0, DOWN_CHIRP = 1, UP_DOWN_CHIRP = 2, "
    "DOWN_UP_CHIRP = 3}\r\n"
    "## ADC_Samples_Normalized = [0 , 1.0]\r\n"
    "## ADC_Samples_NonNormalized = [0, 2^ADC_Res_Bits - 1]\r\n"
    "# Version = 1.000000\r\n"
    "# Num_Tx_Antennas = 1\r\n"
    "# Num_Rx_Antennas = 3\r\n"
    "# Mask_Tx_Antennas = 1\r\n"
    "# Mask_Rx_Antennas = 5\r\n"
    "# Are_Rx_Antennas_Interleaved = 1\r\n"
    "# Modulation_Type_Enum = 1\r\n"
    "# Chirp_Shape_Enum = 0\r\n"
    "# Lower_RF_Frequency_kHz = 60000000.000000\r\n"
    "# Upper_RF_Frequency_kHz = 61000000.000000\r\n"
    "# Sampling_Frequency_kHz = 1000.000000\r\n"
    "# ADC_Resolution_Bits = 12\r\n"
    "# Are_ADC_Samples_Normalized = 1\r\n"
    "# Data_Format_Enum = 0\r\n"
    "# Chirps_per_Frame = 2\r\n"
    "# Samples_per_Chirp = 1\r\n"
    "# Samples_per_Frame = 4\r\n"
    "# Chirp_Time_sec = 0.000064\r\n"
    "# Pulse_Repetition_Time_sec = 0.000100\r\n"
    "# Frame_Period_sec = 0.100000\r\n"
    "\r\n";

// Each test gets its own temporary folder, which is removed with the fixture, so tests may reuse
// file names without meeting each other's files.
class RecordingFormats : public ::testing::Test
{
protected:
    QString path(const char* name) const { return m_dir.filePath(QLatin1String(name)); }

    // A text recording of smallHeader() followed by the given frame text.
    QString textFile(const char* name, const QByteArray& frames) const
    {
        const QString file = path(name);
        writeAll(file, QByteArray(kSmallHeaderText) + frames);
        return file;
    }

    QTemporaryDir m_dir;
};
} // namespace

TEST_F(RecordingFormats, BinaryFileIsByteExactAndReadsBack)
{
    const QString file = path("rec.raw.bin");
    {
        // The inner block destroys the writer before the file is read, so what it buffered is on
        // disk by then.
        RadarBinFile writer;
        ASSERT_TRUE(writer.open(file, QIODevice::WriteOnly));
        ASSERT_TRUE(writer.writeHeader(smallHeader()));
        // The second frame carries a signalling NaN, which must pass through
        // writer and reader unchanged.
        const std::vector<RadarFileFrame> frames{
            bigEndianFrame(-1, {bits(-0.5f), bits(0.25f), bits(1.0f), bits(0.75f)}),
            bigEndianFrame(7, {bits(2.0f), 0x7fa00001u, bits(0.0f), bits(1.0f)})};
        ASSERT_TRUE(writer.writeFrames(2, 4, frames));
    }
    // Each record is the frame number as a 32-bit big-endian integer followed by its samples as
    // 32-bit big-endian floats. Two records of four samples add 2 * (4 + 16) = 40 bytes to the
    // header; -1 appears as ffffffff.
    const QByteArray expected = smallHeaderBytes() + fromHex("ffffffff"
                                                             "bf000000"
                                                             "3e800000"
                                                             "3f800000"
                                                             "3f400000"
                                                             "00000007"
                                                             "40000000"
                                                             "7fa00001"
                                                             "00000000"
                                                             "3f800000");
    const QByteArray actual = readAll(file);
    // The first three fields are checked on their own: the magic, version 1.0 as 3f800000, and the
    // header size 0x58, which is 88.
    EXPECT_EQ(actual.left(12), fromHex("514452423f80000000000058"));
    EXPECT_EQ(actual.toHex(), expected.toHex());

    RadarBinFile reader;
    EXPECT_TRUE(reader.isValid(file));
    ASSERT_TRUE(reader.open(file, QIODevice::ReadOnly));
    RadarFileHeader header;
    ASSERT_TRUE(reader.readHeader(header));
    expectHeadersEqual(header, smallHeader());
    // The caller sizes the vector for the number of frames it asks for; the reader fills in the
    // number and samples of each.
    std::vector<RadarFileFrame> frames(2);
    ASSERT_TRUE(reader.readFrames(2, 4, frames));
    EXPECT_EQ(frames[0].frameNumber, -1);
    EXPECT_EQ(frames[0].samples, (std::vector<float>{-0.5f, 0.25f, 1.0f, 0.75f}));
    EXPECT_EQ(frames[1].frameNumber, 7);
    // Compared as bits, because a NaN is unequal even to itself.
    EXPECT_EQ(bits(frames[1].samples[1]), 0x7fa00001u);
    // The file holds nothing further.
    EXPECT_FALSE(reader.readFrames(1, 4, frames));
}

TEST_F(RecordingFormats, BinaryReaderSkipsTheHeaderAndRefusesPartialFrames)
{
    // Two whole frames of 3 samples and 5 bytes of a third.
    const QByteArray frameA = fromHex("00000000"
                                      "3f800000"
                                      "40000000"
                                      "3e800000");
    const QByteArray frameB = fromHex("00000001"
                                      "bf000000"
                                      "3f400000"
                                      "00000000");
    // With 3 samples a record takes 4 + 12 = 16 bytes, so the five extra bytes hold the third
    // frame's number and one byte of its first sample.
    const QString file = path("partial.raw.bin");
    ASSERT_TRUE(writeAll(file, smallHeaderBytes() + frameA + frameB + fromHex("0000000240")));

    RadarBinFile reader;
    ASSERT_TRUE(reader.open(file, QIODevice::ReadOnly));
    std::vector<RadarFileFrame> frames(3);
    // Without a header read first the reader starts at byte 88.
    EXPECT_FALSE(reader.readFrames(3, 3, frames));
    // The call failed on the third record, but the two whole frames before it have already been
    // delivered and are usable.
    EXPECT_EQ(frames[0].samples, (std::vector<float>{1.0f, 2.0f, 0.25f}));
    EXPECT_EQ(frames[1].frameNumber, 1);
    EXPECT_EQ(frames[1].samples, (std::vector<float>{-0.5f, 0.75f, 0.0f}));

    // Opening again on the same reader starts over from the beginning of the file, so the failed
    // read has no after-effect.
    ASSERT_TRUE(reader.open(file, QIODevice::ReadOnly));
    // The frame size is the caller's 3, although the header in this file states 4 samples per
    // frame.
    EXPECT_TRUE(reader.readFrames(2, 3, frames));
    // Asking for no frames succeeds and does not move on; the next call fails because five bytes
    // are left where 16 are needed.
    EXPECT_TRUE(reader.readFrames(0, 3, frames));
    EXPECT_FALSE(reader.readFrames(1, 3, frames));

    // A frame size far beyond the file is refused without reading.
    ASSERT_TRUE(reader.open(file, QIODevice::ReadOnly));
    // 2^40 samples of four bytes would be 4 TiB, so the size has to be checked against the file
    // before memory is set aside for it.
    EXPECT_FALSE(reader.readFrames(1, uint64_t{1} << 40, frames));
    EXPECT_FALSE(reader.readFrames(4, 3, frames)) << "more records asked for than the vector holds";
}

TEST_F(RecordingFormats, BinaryHeaderReadStopsAtTheEndOfAShortFile)
{
    const QString file = path("short.raw.bin");
    // 42 bytes are ten fields of four bytes and half of the eleventh.
    ASSERT_TRUE(writeAll(file, smallHeaderBytes().left(42)));
    RadarBinFile reader;
    ASSERT_TRUE(reader.open(file, QIODevice::ReadOnly));
    RadarFileHeader header;
    // A value the struct would not have by itself, so that the check below can tell an untouched
    // field from one that was overwritten.
    header.Frame_Period_sec = 5.0f;
    EXPECT_FALSE(reader.readHeader(header));
    // Ten whole fields were read; the rest keeps the caller's values.
    EXPECT_EQ(header.Chirp_Shape_Enum, 0);
    EXPECT_EQ(header.Mask_Rx_Antennas, 5u);
    // This is the eleventh field, of which two bytes exist; the half value must not get into the
    // header.
    EXPECT_EQ(header.Lower_RF_Frequency_kHz, 0.0f);
    EXPECT_EQ(header.Frame_Period_sec, 5.0f);
    // The reader's own copy holds the fields that were read, even though the call failed.
    EXPECT_EQ(reader.header().Mask_Rx_Antennas, 5u);
}

TEST_F(RecordingFormats, BinaryValidityNeedsMagicAndVersionOne)
{
    struct Case
    {
        const char* name;
        QByteArray bytes;
        bool valid;
    };
    // Validity rests on the first eight bytes, so magic and version alone are enough. The version
    // must match exactly: 3f800001 is the next float above 1.0 and is refused. Where a case uses
    // mid(8), just those eight bytes differ from a good file.
    const std::vector<Case> cases{
        {"whole header", smallHeaderBytes(), true},
        {"magic and version only", fromHex("514452423f800000"), true},
        {"version 1.0000001", fromHex("514452423f800001") + smallHeaderBytes().mid(8), false},
        {"letters in another order", fromHex("514442523f800000") + smallHeaderBytes().mid(8), false},
        {"text file", QByteArray(kSmallHeaderText), false},
        {"five bytes", fromHex("514452423f"), false},
        {"empty", QByteArray(), false},
    };
    // One object checks all the cases in turn, so an earlier result must not carry over into a
    // later one.
    RadarBinFile file;
    for (const Case& c : cases)
    {
        const QString name = path("valid.raw.bin");
        ASSERT_TRUE(writeAll(name, c.bytes));
        EXPECT_EQ(file.isValid(name), c.valid) << c.name;
    }
    EXPECT_FALSE(file.isValid(path("missing.raw.bin")));
    // isValid leaves no file open.
    RadarFileHeader header;
    EXPECT_FALSE(file.readHeader(header));
}

TEST_F(RecordingFormats, WritersAndReadersRefuseWithoutASuitableFile)
{
    RadarBinFile bin;
    RadarTxtFile txt;
    // It holds a single sample, so it suits a frame size of 1 and is too short for the size of 2
    // used further down.
    const RadarFileFrame frame{1, {1.0f}};
    std::vector<RadarFileFrame> frames(1);
    RadarFileHeader header;
    // Both formats go through the common interface and have to refuse in the same way.
    for (IRadarFileWriter* writer :
         {static_cast<IRadarFileWriter*>(&bin), static_cast<IRadarFileWriter*>(&txt)})
    {
        EXPECT_FALSE(writer->writeHeader(smallHeader()));
        EXPECT_FALSE(writer->writeFrame(1, frame));
        // A failed open must leave the object as it was without a file, which the write after it
        // checks.
        EXPECT_FALSE(writer->open(path("no/such/folder/x.raw.bin"), QIODevice::WriteOnly));
        EXPECT_FALSE(writer->writeFrame(1, frame));
    }
    const QString file = path("readonly.raw.bin");
    ASSERT_TRUE(writeAll(file, smallHeaderBytes()));
    for (IRadarFileReader* reader :
         {static_cast<IRadarFileReader*>(&bin), static_cast<IRadarFileReader*>(&txt)})
    {
        // Both objects have a failed open behind them here and no file, so header and frames are
        // refused alike.
        EXPECT_FALSE(reader->readHeader(header));
        EXPECT_FALSE(reader->readFrames(1, 1, frames));
    }
    // Opened for reading, a file takes no writes; opened for writing, no reads.
    ASSERT_TRUE(bin.open(file, QIODevice::ReadOnly));
    EXPECT_FALSE(bin.writeHeader(smallHeader()));
    // Opening while another file is open switches to the new file and the new mode, without a
    // close in between.
    ASSERT_TRUE(bin.open(path("w.raw.bin"), QIODevice::WriteOnly));
    EXPECT_FALSE(bin.readHeader(header));
    // A frame shorter than the frame size is refused, not read past its end.
    EXPECT_FALSE(bin.writeFrame(2, frame));
    ASSERT_TRUE(txt.open(path("w.raw.txt"), QIODevice::WriteOnly));
    EXPECT_FALSE(txt.writeFrame(2, frame));
}

TEST_F(RecordingFormats, TextFileIsExactAndReadsBack)
{
    const QString file = path("rec.raw.txt");
    RadarFileHeader header = smallHeader();
    {
        RadarTxtFile writer;
        ASSERT_TRUE(writer.open(file, QIODevice::WriteOnly));
        ASSERT_TRUE(writer.writeHeader(header));
        const std::vector<RadarFileFrame> frames{{-1, {-0.5f, 0.25f, 1.0f, 0.75f}},
                                                 {12, {1e-7f, 123456.789f, 0.1f, 2.0f}}};
        ASSERT_TRUE(writer.writeFrames(2, 4, frames));
    }
    // Values are written with six decimals in fixed notation. So 1e-7 becomes 0.000000, and
    // 123456.789f, whose nearest float is 123456.7890625, becomes 123456.789062.
    const QByteArray expected = QByteArray(kSmallHeaderText) + "# Frame_Number = -1\r\n"
                                                               "-0.500000\r\n"
                                                               "0.250000\r\n"
                                                               "1.000000\r\n"
                                                               "0.750000\r\n"
                                                               "# Frame_Number = 12\r\n"
                                                               "0.000000\r\n"
                                                               "123456.789062\r\n"
                                                               "0.100000\r\n"
                                                               "2.000000\r\n";
    const QByteArray actual = readAll(file);
    EXPECT_EQ(actual, expected);
    EXPECT_EQ(actual.split('\n').value(7), "# Version = 1.000000\r");

    RadarTxtFile reader;
    EXPECT_TRUE(reader.isValid(file));
    ASSERT_TRUE(reader.open(file, QIODevice::ReadOnly));
    RadarFileHeader read;
    read.Magic = 0x1234u; // not in the text: the caller's value stays
    ASSERT_TRUE(reader.readHeader(read));
    // The expected header takes the same value, as the comparison covers every byte of the struct.
    header.Magic = 0x1234u;
    expectHeadersEqual(read, header);
    std::vector<RadarFileFrame> frames(2);
    ASSERT_TRUE(reader.readFrames(2, 4, frames));
    EXPECT_EQ(frames[0].frameNumber, -1);
    EXPECT_EQ(frames[0].samples, (std::vector<float>{-0.5f, 0.25f, 1.0f, 0.75f}));
    EXPECT_EQ(frames[1].frameNumber, 12);
    // What comes back is the written text and not the original: 1e-7 is lost to 0, while
    // 123456.789062 rounds to the same float again.
    EXPECT_EQ(frames[1].samples, (std::vector<float>{0.0f, 123456.789062f, 0.1f, 2.0f}));
}

TEST_F(RecordingFormats, TextNumbersDoNotFollowTheUserLocale)
{
    // A default-constructed QLocale is the current default, so this keeps it for restoring.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Copied into a string, because a later setlocale call may overwrite the text behind the
    // returned pointer.
    const std::string numeric = std::setlocale(LC_NUMERIC, nullptr);
    // If the locale is not installed the call returns null and changes nothing; the Qt half of the
    // test still applies.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8"); // where installed
    const QString file = path("locale.raw.txt");
    {
        RadarTxtFile writer;
        ASSERT_TRUE(writer.open(file, QIODevice::WriteOnly));
        ASSERT_TRUE(writer.writeHeader(smallHeader()));
        ASSERT_TRUE(writer.writeFrame(1, RadarFileFrame{3, {1234.5f}}));
    }
    RadarTxtFile reader;
    // The results are kept in variables until both locales are back, since a failed ASSERT leaves
    // the test at once and the German setting would carry over into later tests.
    const bool valid = reader.isValid(file);
    std::vector<RadarFileFrame> frames(1);
    const bool read = reader.open(file, QIODevice::ReadOnly) && reader.readFrames(1, 1, frames);
    std::setlocale(LC_NUMERIC, numeric.c_str());
    QLocale::setDefault(previous);

    // A German number format would give a decimal comma here, which the reader could not take as
    // the same value.
    EXPECT_TRUE(readAll(file).endsWith("# Frame_Number = 3\r\n1234.500000\r\n"));
    EXPECT_TRUE(valid);
    ASSERT_TRUE(read);
    EXPECT_EQ(frames[0].samples[0], 1234.5f);
}

TEST_F(RecordingFormats, TextFramesComeInSuccessiveChunks)
{
    const QString file = path("chunks.raw.txt");
    {
        RadarTxtFile writer;
        ASSERT_TRUE(writer.open(file, QIODevice::WriteOnly));
        ASSERT_TRUE(writer.writeHeader(smallHeader()));
        // The first and last samples are computed from the frame number, so a frame with another
        // frame's samples would be noticed. Multiples of 0.125 survive six decimals exactly.
        for (int f = 0; f < 10; ++f)
            ASSERT_TRUE(writer.writeFrame(4, RadarFileFrame{f, {f * 1.0f, 0.5f, -0.25f, f * 0.125f}}));
    }
    // readFrames on a freshly opened file reads the header itself first.
    RadarTxtFile reader;
    ASSERT_TRUE(reader.open(file, QIODevice::ReadOnly));
    std::vector<RadarFileFrame> frames(4);
    std::vector<int> numbers;
    // 4 + 4 + 2 makes all ten frames. The last call fills just the first two entries of the
    // vector, so the loop below goes up to chunk and not to the vector's size.
    for (uint64_t chunk : {4u, 4u, 2u})
    {
        ASSERT_TRUE(reader.readFrames(chunk, 4, frames));
        for (uint64_t i = 0; i < chunk; ++i)
        {
            numbers.push_back(frames[i].frameNumber);
            EXPECT_EQ(frames[i].samples[2], -0.25f);
            EXPECT_EQ(frames[i].samples[3], frames[i].frameNumber * 0.125f);
        }
    }
    EXPECT_EQ(numbers, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    // The header is available although readHeader was never called, because the first readFrames
    // had to go through it.
    EXPECT_EQ(reader.header().Samples_per_Frame, 4u);
    // Past the last frame nothing is invented: the call fails and the samples are zero.
    EXPECT_FALSE(reader.readFrames(1, 4, frames));
    // The entry held a frame from the last chunk, so the zeros show that old samples are cleared
    // when the read fails.
    EXPECT_EQ(frames[0].samples, (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f}));
}

TEST_F(RecordingFormats, TextSamplesKeepSignsNanAndInfinityOneLineEach)
{
    const QString file = path("values.raw.txt");
    {
        RadarTxtFile writer;
        ASSERT_TRUE(writer.open(file, QIODevice::WriteOnly));
        ASSERT_TRUE(writer.writeHeader(smallHeader()));
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const float inf = std::numeric_limits<float>::infinity();
        // The special values stand in the middle of the frame, so that a reader losing its place
        // would also get the 0.25 after them wrong.
        ASSERT_TRUE(writer.writeFrame(4, RadarFileFrame{0, {-0.5f, nan, -inf, 0.25f}}));
        ASSERT_TRUE(writer.writeFrame(4, RadarFileFrame{1, {1.0f, 2.0f, 3.0f, 4.0f}}));
    }
    RadarTxtFile reader;
    ASSERT_TRUE(reader.open(file, QIODevice::ReadOnly));
    std::vector<RadarFileFrame> frames(2);
    ASSERT_TRUE(reader.readFrames(2, 4, frames));
    EXPECT_EQ(frames[0].samples[0], -0.5f);
    // Tested with isnan, as an equality check would fail for a NaN that was read correctly.
    EXPECT_TRUE(std::isnan(frames[0].samples[1]));
    EXPECT_EQ(frames[0].samples[2], -std::numeric_limits<float>::infinity());
    EXPECT_EQ(frames[0].samples[3], 0.25f);
    // A non-numeric value takes its own line: the next frame is not shifted.
    EXPECT_EQ(frames[1].frameNumber, 1);
    EXPECT_EQ(frames[1].samples, (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
}

TEST_F(RecordingFormats, CorruptedTextFramesAreErrors)
{
    struct Case
    {
        const char* name;
        QByteArray frames;
        int framesRead; // whole frames before the failure
    };
    // Each fixture holds two whole frames but for its one corruption, so the
    // read fails only when the reader refuses that corruption: a reader that
    // took the bad line as a value, or skipped it, would read both frames.
    const QByteArray second = "# Frame_Number = 1\r\n2.0\r\n2.0\r\n2.0\r\n2.0\r\n";
    // Bad lines come in pairs. In the first form the bad line is one of the four sample lines, so
    // a reader that accepted it would succeed; in the second it is an extra line, so a reader that
    // skipped it would succeed. Both have to fail.
    const std::vector<Case> cases{
        {"text in a sample line, taken as a value",
         "# Frame_Number = 0\r\n1.0\r\nabc\r\n1.0\r\n1.0\r\n" + second, 0},
        {"text in a sample line, skipped",
         "# Frame_Number = 0\r\n1.0\r\nabc\r\n1.0\r\n1.0\r\n1.0\r\n" + second, 0},
        {"number with trailing text", "# Frame_Number = 0\r\n1.0\r\n1.0x\r\n1.0\r\n1.0\r\n" + second, 0},
        {"empty sample line, taken as a value", "# Frame_Number = 0\r\n1.0\r\n\r\n1.0\r\n1.0\r\n" + second,
         0},
        {"empty sample line, skipped", "# Frame_Number = 0\r\n1.0\r\n\r\n1.0\r\n1.0\r\n1.0\r\n" + second, 0},
        {"missing frame key", "0\r\n1.0\r\n1.0\r\n1.0\r\n1.0\r\n" + second, 0},
        {"frame number not a number", "# Frame_Number = x\r\n1.0\r\n1.0\r\n1.0\r\n1.0\r\n" + second, 0},
        {"second frame cut short",
         "# Frame_Number = 0\r\n1.0\r\n1.0\r\n1.0\r\n1.0\r\n# Frame_Number = 1\r\n2.0\r\n2.0", 1},
        {"no frames", "", 0},
    };
    // The fixtures' own control: both frames read once the corruption is mended.
    {
        // Without this control, a mistake in the shared fixture text could make every case fail
        // for the wrong reason.
        const QString file =
            textFile("mended.raw.txt", "# Frame_Number = 0\r\n1.0\r\n1.0\r\n1.0\r\n1.0\r\n" + second);
        RadarTxtFile reader;
        ASSERT_TRUE(reader.open(file, QIODevice::ReadOnly));
        std::vector<RadarFileFrame> frames(2);
        EXPECT_TRUE(reader.readFrames(2, 4, frames));
    }
    for (const Case& c : cases)
    {
        const QString file = textFile("corrupt.raw.txt", c.frames);
        RadarTxtFile reader;
        ASSERT_TRUE(reader.open(file, QIODevice::ReadOnly)) << c.name;
        // The number -5 and the samples of 9 occur in no fixture, so whatever still shows them was
        // not touched by the reader.
        std::vector<RadarFileFrame> frames(2, RadarFileFrame{-5, {9.0f, 9.0f, 9.0f, 9.0f}});
        EXPECT_FALSE(reader.readFrames(2, 4, frames)) << c.name;
        // Frames read before the failure remain valid. With the second frame cut short, framesRead
        // is 1: frame 0 is checked here, and frame 1 is the one that failed.
        for (int i = 0; i < c.framesRead; ++i)
            EXPECT_EQ(frames[i].frameNumber, i) << c.name;
        // The frame that failed holds zeros where nothing was read, never old values.
        for (float value : frames[c.framesRead].samples)
            EXPECT_NE(value, 9.0f) << c.name;
    }
    // A file without a final line end still gives its last value.
    const QString file = textFile("noend.raw.txt", "# Frame_Number = 4\n1\n2\n3\n-4");
    RadarTxtFile reader;
    ASSERT_TRUE(reader.open(file, QIODevice::ReadOnly));
    std::vector<RadarFileFrame> frames(1);
    // Plain LF line ends and numbers without a decimal point are accepted too. Here the last value
    // is complete although no line end follows; the cut frame above fails because two of its
    // samples are missing.
    ASSERT_TRUE(reader.readFrames(1, 4, frames));
    EXPECT_EQ(frames[0].frameNumber, 4);
    EXPECT_EQ(frames[0].samples, (std::vector<float>{1.0f, 2.0f, 3.0f, -4.0f}));
}

TEST_F(RecordingFormats, TextHeaderChecks)
{
    const QByteArray good(kSmallHeaderText);
    // The two expectations differ because isValid looks no further than the version line, while
    // readHeader has to parse each parameter after it.
    struct Case
    {
        const char* name;
        QByteArray text;
        bool valid;  // isValid
        bool header; // readHeader
    };
    // QByteArray::replace changes the array in place, so each case works on its own copy of the
    // good text.
    auto replace = [&good](const char* from, const char* to)
    {
        QByteArray text = good;
        return text.replace(from, to);
    };
    // Both checks compare the opening lines, the first one just by its beginning, so QDRTX passes.
    // Version 2 is refused by isValid but still parsed by readHeader. Parameters must come in
    // their fixed order; spaces after a value are accepted, a second blank before it is not.
    const std::vector<Case> cases{
        {"as written", good, true, true},
        {"LF line ends", QByteArray(good).replace("\r\n", "\n"), true, true},
        {"first line longer", replace("QDRT\r\n", "QDRTX\r\n"), true, true},
        {"other first line", replace("QDRT\r\n", "QDRB\r\n"), false, false},
        {"comment changed", replace("## ADC_Samples_Normalized", "## ADC_Normalized"), false, false},
        {"version 2", replace("# Version = 1.000000", "# Version = 2.000000"), false, true},
        {"version with spaces after", replace("# Version = 1.000000", "# Version = 1.0  "), true, true},
        {"value begins with a blank", replace("# Num_Rx_Antennas = 3", "# Num_Rx_Antennas =  3"), true,
         false},
        {"value missing", replace("# Chirps_per_Frame = 2", "# Chirps_per_Frame = "), true, false},
        {"value not a number", replace("# Samples_per_Chirp = 1", "# Samples_per_Chirp = one"), true, false},
        {"negative count", replace("# Samples_per_Chirp = 1", "# Samples_per_Chirp = -1"), true, false},
        {"key missing", replace("# Data_Format_Enum = 0\r\n", ""), true, false},
        {"keys swapped",
         replace("# Mask_Tx_Antennas = 1\r\n# Mask_Rx_Antennas = 5",
                 "# Mask_Rx_Antennas = 5\r\n# Mask_Tx_Antennas = 1"),
         true, false},
        {"cut after the version", good.left(good.indexOf("# Num_Tx")), true, false},
        {"line over the limit",
         replace("# Chirp_Time_sec = 0.000064",
                 QByteArray("# Chirp_Time_sec = 0.000064") + QByteArray(120, '0')),
         true, false},
    };
    for (const Case& c : cases)
    {
        const QString file = path("header.raw.txt");
        ASSERT_TRUE(writeAll(file, c.text));
        RadarTxtFile reader;
        // The validity check comes before open on the same reader and must not get in the way of
        // it.
        EXPECT_EQ(reader.isValid(file), c.valid) << c.name;
        ASSERT_TRUE(reader.open(file, QIODevice::ReadOnly));
        RadarFileHeader header;
        EXPECT_EQ(reader.readHeader(header), c.header) << c.name;
        // Samples_per_Frame stands near the end of the header, so the right value shows that the
        // lines before it were taken in step.
        if (c.header)
        {
            EXPECT_EQ(header.Samples_per_Frame, 4u) << c.name;
        }
    }
    // A failed read keeps what was read before the bad line.
    const QString file = path("partial.raw.txt");
    ASSERT_TRUE(writeAll(file, replace("# Chirps_per_Frame = 2", "# Chirps_per_Frame = ?")));
    RadarTxtFile reader;
    ASSERT_TRUE(reader.open(file, QIODevice::ReadOnly));
    RadarFileHeader header;
    EXPECT_FALSE(reader.readHeader(header));
    // The receive mask stands above the bad line and keeps its value from the file; the chirp
    // count is on the bad line and stays at its default of 0.
    EXPECT_EQ(header.Mask_Rx_Antennas, 5u);
    EXPECT_EQ(header.Chirps_per_Frame, 0u);
    EXPECT_EQ(reader.header().Mask_Rx_Antennas, 5u);
}

TEST(RadarFileType, ByCaseSensitiveEnding)
{
    struct Case
    {
        const char* path;
        int type;
    };
    // Type 1 is the ending .raw.bin, 2 is .raw.txt and 0 is anything else. Only the end of the
    // path counts, so a folder called raw.bin does not matter and a bare .raw.bin is enough.
    const Case cases[] = {
        {"/data/rec.raw.bin", 1},      {"rec.raw.txt", 2},  {"/data/REC.RAW.BIN", 0},
        {"rec.raw.bin.json", 0},       {"rec.raw.txt~", 0}, {"rec.bin", 0},
        {"/data/raw.bin/rec.json", 0}, {".raw.bin", 1},     {"", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(radarFileType(QString::fromLatin1(c.path)), c.type) << c.path;
}

TEST(RadarFileGeometry, SamplesPerFrameFromCountsAndMasks)
{
    struct Case
    {
        uint32_t txMask;
        uint32_t rxMask;
        uint32_t chirps;
        uint32_t samples;
        bool ok;
        uint64_t expected;
    };
    // The result is the number of set bits in each mask's low four bits, multiplied together and
    // then by chirps and samples. For masks 0x1 and 0x5 that is 1 * 2 * 64 * 128 = 16384; 0x11 and
    // 0x25 are cut to 0x1 and 0x5 and give 2. A factor of zero is a failure, not an empty frame.
    const Case cases[] = {
        {0x1, 0x5, 64, 128, true, 2 * 64 * 128},
        {0x3, 0xF, 2, 3, true, 2 * 4 * 2 * 3},
        {0x11, 0x25, 1, 1, true, 2}, // only the low four bits count
        {0x0, 0x5, 64, 128, false, 0},
        {0x1, 0x1, 0, 128, false, 0},
        {0xF, 0xF, 0xFFFFFFFFu, 0xFFFFFFFFu, false, 0}, // a frame record beyond 64 bits
    };
    for (const Case& c : cases)
    {
        RadarFileHeader header;
        header.Mask_Tx_Antennas = c.txMask;
        header.Mask_Rx_Antennas = c.rxMask;
        header.Chirps_per_Frame = c.chirps;
        header.Samples_per_Chirp = c.samples;
        header.Samples_per_Frame = 1; // never used for sizing
        // Neither 99 nor the header's 1 is an expected result, so the check below shows that the
        // output is always set, and set to 0 on failure.
        uint64_t samples = 99;
        EXPECT_EQ(radarFileSamplesPerFrame(header, samples), c.ok) << c.txMask << " " << c.rxMask;
        EXPECT_EQ(samples, c.expected);
    }
    // A fresh header knows its own size, but with magic and version at 0 it would not pass as a
    // valid file until they are filled in.
    RadarFileHeader fresh;
    EXPECT_EQ(fresh.Header_Size, 88u);
    EXPECT_EQ(fresh.Magic, 0u);
    EXPECT_EQ(fresh.Version, 0.0f);
}

TEST_F(RecordingFormats, TextReaderSizesFramesByTheFileAndSurvivesAShrinkingFile)
{
    // A header that claims 65536 x 65536 samples is refused before any frame is sized.
    {
        const QString file = textFile("huge.raw.txt", "# Frame_Number = 0\r\n1.0\r\n1.0\r\n");
        RadarTxtFile reader;
        ASSERT_TRUE(reader.open(file, QIODevice::ReadOnly));
        std::vector<RadarFileFrame> frames(1);
        // 65536 * 65536 is 2^32 samples, which a file with two sample lines cannot hold.
        EXPECT_FALSE(reader.readFrames(1, uint64_t{65536} * 65536, frames));
        // The vector started out empty, so its size shows whether memory was set aside by the
        // claim or by what the file really has.
        EXPECT_LE(frames[0].samples.size(), 2u);
    }
    // Frames far larger than the reader's window, the file cut while it reads.
    constexpr uint64_t kSamples = 20000;
    const QString file = path("shrinking.raw.txt");
    {
        RadarTxtFile writer;
        ASSERT_TRUE(writer.open(file, QIODevice::WriteOnly));
        ASSERT_TRUE(writer.writeHeader(smallHeader()));
        // Each sample line has 10 bytes, such as 0.500000 with CR LF, and the number line has 20,
        // so a frame takes 200020 bytes.
        for (int f = 0; f < 8; ++f)
            ASSERT_TRUE(
                writer.writeFrame(kSamples, RadarFileFrame{f, std::vector<float>(kSamples, f * 0.5f)}));
    }
    // After the short header, 400000 falls inside the second frame and 700000 inside the fourth; 0
    // leaves nothing of the file.
    for (qint64 cutAt : {qint64{0}, qint64{400000}, qint64{700000}})
    {
        RadarTxtFile reader;
        ASSERT_TRUE(reader.open(file, QIODevice::ReadOnly));
        std::vector<RadarFileFrame> frames(1);
        // One frame is read before the cut, so the reader already has the file open and is in the
        // middle of it when the length changes.
        ASSERT_TRUE(reader.readFrames(1, kSamples, frames)) << cutAt;
        // Kept so that the end of the round can restore the file for the next cut.
        const QByteArray whole = readAll(file);
        ASSERT_TRUE(QFile(file).resize(cutAt));
        int read = 1;
        // How many frames still come depends on what the reader had already taken in, so the
        // number is left open; those that do come must carry the right number and value.
        while (read < 8 && reader.readFrames(1, kSamples, frames))
        {
            EXPECT_EQ(frames[0].frameNumber, read) << cutAt;
            EXPECT_EQ(frames[0].samples.back(), read * 0.5f) << cutAt;
            ++read;
        }
        // Reading all eight frames would mean that data was delivered which the file no longer
        // has.
        EXPECT_LT(read, 8) << "frames read past the cut at " << cutAt;
        ASSERT_TRUE(writeAll(file, whole));
    }
}
