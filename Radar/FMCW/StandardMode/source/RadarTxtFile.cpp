/*
 * Reads and writes radar recordings as text. One table of key lines drives the header in both
 * directions, so what writeHeader() puts out is what readHeader() expects. Header lines are read
 * straight from the file, frames through a window that refill() tops up, and m_inFrames marks the
 * change from one to the other. When writing, a whole header or frame is formatted in m_buffer and
 * handed to writeAll() at once; as soon as m_failure holds a text, nothing more is written.
 */
#include <Radar/FMCW/StandardMode/RadarTxtFile.h>

#include <Core/RegularFile.h>

#include <algorithm>
#include <charconv>
#include <cstring>

namespace
{
using H = RadarFileHeader;

const char* const kFirstLine = "QDRT";
const char* const kFrameKey = "# Frame_Number = ";
const char* const kVersionKey = "# Version = ";

// Compared on reading as well as written, so changing one character makes existing recordings
// unreadable. Each line must fit, with its CR LF, into the 127 characters readLine() takes at a
// time.
const char* const kCommentLines[] = {
    "### Header must not be changed. Following Enum definitions used for parameters.",
    "## Modulation_Type_Enum_Def = {DOPPLER = 0, FMCW = 1}",
    "## Data_Format_Enum_Def = {DATA_REAL = 0, DATA_COMPLEX = 1, DATA_COMPLEX_INTERLEAVED = 2}",
    "## Chirp_Shape_Enum_Def = {UP_CHIRP = 0, DOWN_CHIRP = 1, UP_DOWN_CHIRP = 2, DOWN_UP_CHIRP = 3}",
    "## ADC_Samples_Normalized = [0 , 1.0]",
    "## ADC_Samples_NonNormalized = [0, 2^ADC_Res_Bits - 1]",
};

// One key line of the header; exactly one of the member pointers is set.
struct KeyLine
{
    // Holds everything up to the value, the " = " included, so the number starts right behind it.
    const char* key;
    float H::*real;
    int32_t H::*enumeration;
    uint32_t H::*count;
};

// The order is part of the format: readHeader() expects exactly this sequence. The version has to
// stay first, because isValid() looks for it directly after the comment lines.
const KeyLine kKeyLines[] = {
    {kVersionKey, &H::Version, nullptr, nullptr},
    {"# Num_Tx_Antennas = ", nullptr, nullptr, &H::Num_Tx_Antennas},
    {"# Num_Rx_Antennas = ", nullptr, nullptr, &H::Num_Rx_Antennas},
    {"# Mask_Tx_Antennas = ", nullptr, nullptr, &H::Mask_Tx_Antennas},
    {"# Mask_Rx_Antennas = ", nullptr, nullptr, &H::Mask_Rx_Antennas},
    {"# Are_Rx_Antennas_Interleaved = ", nullptr, nullptr, &H::Are_Rx_Antennas_Interleaved},
    {"# Modulation_Type_Enum = ", nullptr, &H::Modulation_Type_Enum, nullptr},
    {"# Chirp_Shape_Enum = ", nullptr, &H::Chirp_Shape_Enum, nullptr},
    {"# Lower_RF_Frequency_kHz = ", &H::Lower_RF_Frequency_kHz, nullptr, nullptr},
    {"# Upper_RF_Frequency_kHz = ", &H::Upper_RF_Frequency_kHz, nullptr, nullptr},
    {"# Sampling_Frequency_kHz = ", &H::Sampling_Frequency_kHz, nullptr, nullptr},
    {"# ADC_Resolution_Bits = ", nullptr, nullptr, &H::ADC_Resolution_Bits},
    {"# Are_ADC_Samples_Normalized = ", nullptr, nullptr, &H::Are_ADC_Samples_Normalized},
    {"# Data_Format_Enum = ", nullptr, &H::Data_Format_Enum, nullptr},
    {"# Chirps_per_Frame = ", nullptr, nullptr, &H::Chirps_per_Frame},
    {"# Samples_per_Chirp = ", nullptr, nullptr, &H::Samples_per_Chirp},
    {"# Samples_per_Frame = ", nullptr, nullptr, &H::Samples_per_Frame},
    {"# Chirp_Time_sec = ", &H::Chirp_Time_sec, nullptr, nullptr},
    {"# Pulse_Repetition_Time_sec = ", &H::Pulse_Repetition_Time_sec, nullptr, nullptr},
    {"# Frame_Period_sec = ", &H::Frame_Period_sec, nullptr, nullptr},
};

// Header lines are read with a limit of 128 bytes (127 characters).
constexpr qint64 kLineLimit = 128;
// Frame lines are read through a window of this size; a longer line is corrupt.
constexpr size_t kFrameWindow = 1u << 16;
// The shortest sample line: one digit and a line feed.
constexpr uint64_t kMinSampleLineBytes = 2;

void appendLine(std::string& out, const char* text)
{
    out.append(text);
    out.append("\r\n");
}

// "%f" in the C locale: fixed notation, six decimals, a point.
void appendFloat(std::string& out, float value)
{
    // The largest float has 39 digits before the point; with sign, point and six decimals that
    // makes 47 characters, so the buffer is ample. 0.5 is written as 0.500000.
    char text[128];
    const auto result =
        std::to_chars(text, text + sizeof text, static_cast<double>(value), std::chars_format::fixed, 6);
    out.append(text, result.ec == std::errc() ? result.ptr : text);
}

template <typename Integer> void appendInteger(std::string& out, Integer value)
{
    // A 64-bit integer takes at most 20 characters, so the conversion cannot run out of room and
    // its error code is not looked at.
    char text[24];
    const auto result = std::to_chars(text, text + sizeof text, value);
    out.append(text, result.ptr);
}

// The length is compared first so that memcmp stays within the line; lines in the frame window
// have no terminating zero.
bool startsWith(const char* begin, const char* end, const char* prefix)
{
    const size_t length = std::strlen(prefix);
    return static_cast<size_t>(end - begin) >= length && std::memcmp(begin, prefix, length) == 0;
}

// Unlike std::isspace, this does not depend on the locale and takes negative char values.
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

void trim(const char*& begin, const char*& end)
{
    while (begin < end && isSpace(*begin))
        ++begin;
    while (end > begin && isSpace(end[-1]))
        --end;
}

bool isBlank(const char* begin, const char* end)
{
    trim(begin, end);
    return begin == end;
}

// The leading number of [begin, end); a leading '+' is accepted.
template <typename Number>
bool leadingNumber(const char* begin, const char* end, Number& value, const char** stop = nullptr)
{
    // std::from_chars does not accept a leading '+' itself.
    if (begin < end && *begin == '+')
        ++begin;
    // Numbers the type cannot hold are refused, not wrapped: 4294967296 fails for a uint32_t, and
    // so does -1.
    const auto result = std::from_chars(begin, end, value);
    if (result.ec != std::errc())
        return false;
    if (stop)
        *stop = result.ptr;
    return true;
}

// The whole of [begin, end), surrounding white space aside, as one number.
template <typename Number> bool wholeNumber(const char* begin, const char* end, Number& value)
{
    // " 12.5 " is trimmed to "12.5", used up completely and accepted; "12.5x" stops at the x and
    // is refused, as is a blank line.
    trim(begin, end);
    const char* stop = nullptr;
    return begin < end && leadingNumber(begin, end, value, &stop) && stop == end;
}

// Less strict than the sample lines: only the leading number counts and text after it is ignored.
// The header field is changed only on success.
bool readKeyValue(const KeyLine& line, const char* begin, const char* end, RadarFileHeader& header)
{
    if (!startsWith(begin, end, line.key))
        return false;
    begin += std::strlen(line.key);
    if (begin == end || isSpace(*begin))
        return false;
    if (line.real)
    {
        // Read as a double and then narrowed, so a value too small for a float, such as 1e-60,
        // becomes 0 instead of failing as out of range.
        double value = 0.0;
        if (!leadingNumber(begin, end, value))
            return false;
        header.*line.real = static_cast<float>(value);
    }
    else if (line.enumeration)
    {
        int32_t value = 0;
        if (!leadingNumber(begin, end, value))
            return false;
        header.*line.enumeration = value;
    }
    else
    {
        uint32_t value = 0;
        if (!leadingNumber(begin, end, value))
            return false;
        header.*line.count = value;
    }
    return true;
}
} // namespace

RadarTxtFile::RadarTxtFile() = default;

RadarTxtFile::~RadarTxtFile()
{
    closeFile();
}

bool RadarTxtFile::canRead() const
{
    return m_file && m_file->isOpen() && m_file->isReadable();
}

bool RadarTxtFile::canWrite() const
{
    return m_file && m_file->isOpen() && m_file->isWritable();
}

// Has to run whenever another file or position takes over, or bytes left in the window would be
// parsed as part of the new data.
void RadarTxtFile::resetFrameBuffer()
{
    m_frameBuffer.clear();
    m_position = 0;
    m_end = 0;
    m_consumed = 0;
    m_inFrames = false;
}

bool RadarTxtFile::flush(QString* reason)
{
    return flushOnce(m_file.get(), m_failure, reason);
}

// Works without an open file too. The results of flushing and closing are dropped, so a caller who
// must know whether the data went out calls flush() first. m_failure is left as it is and can
// still be read afterwards.
void RadarTxtFile::closeFile()
{
    resetFrameBuffer();
    if (m_file)
    {
        m_file->flush();
        m_file->close();
    }
    m_file.reset();
}

bool RadarTxtFile::open(const QString& path, QIODevice::OpenMode mode)
{
    closeFile();
    m_file = openRecordingFile(path, mode, m_failure);
    return m_file != nullptr;
}

bool RadarTxtFile::readLine(QByteArray& line)
{
    char text[kLineLimit];
    const qint64 length = m_file->readLine(text, kLineLimit);
    // An empty line still brings its line end, so 0 or less means end of file or an error. A line
    // beyond the limit is not skipped: its rest comes with the next call.
    if (length <= 0)
        return false;
    qint64 end = length;
    while (end > 0 && (text[end - 1] == '\n' || text[end - 1] == '\r'))
        --end;
    line = QByteArray(text, static_cast<int>(end));
    return true;
}

// Expects the file at its start and leaves it at the version line. Only the beginning of each line
// is compared.
bool RadarTxtFile::readPreamble()
{
    QByteArray line;
    if (!readLine(line) || !line.startsWith(kFirstLine))
        return false;
    for (const char* comment : kCommentLines)
    {
        if (!readLine(line) || !line.startsWith(comment))
            return false;
    }
    return true;
}

// Goes through open(), so a recording this object had open is closed, and no file is open
// afterwards. Frames are not looked at.
bool RadarTxtFile::isValid(const QString& path)
{
    if (!open(path, QIODevice::ReadOnly))
        return false;
    bool valid = readPreamble();
    QByteArray line;
    if (valid)
        valid = readLine(line) && line.startsWith(kVersionKey);
    if (valid)
    {
        const char* begin = line.constData() + std::strlen(kVersionKey);
        double version = 0.0;
        // Stricter than readHeader(), which takes any version number: "1.000000" passes, "1.1" and
        // "1.0 x" do not.
        valid = wholeNumber(begin, line.constData() + line.size(), version) && version == 1.0;
    }
    closeFile();
    return valid;
}

// Reads from the current position without seeking, so the file must be at its start. When a line
// fails, the fields before it are already set, in the caller's header and in m_header alike.
bool RadarTxtFile::readHeader(RadarFileHeader& header)
{
    if (!canRead())
        return false;
    bool ok = readPreamble();
    QByteArray line;
    for (const KeyLine& key : kKeyLines)
    {
        if (!ok)
            break;
        ok = readLine(line) && readKeyValue(key, line.constData(), line.constData() + line.size(), header);
    }
    // The result is ignored because a recording may end after its header, without any frame.
    if (ok)
        readLine(line); // the empty line before the frames
    m_header = header;
    return ok;
}

// Keeps m_consumed + m_position, the parse position in the file, unchanged. With m_position 65500
// and m_end 65536, the 36 unread bytes move to the front, m_consumed grows by 65500 and up to
// 65500 new bytes follow them. Pointers into the buffer are invalid afterwards.
bool RadarTxtFile::refill()
{
    if (m_position > 0)
    {
        m_frameBuffer.erase(0, m_position);
        m_consumed += m_position;
        m_end -= m_position;
        m_position = 0;
    }
    // A full window without a line feed cannot grow. It is reported like the end of the file, and
    // nextLine() hands out the content as a last line.
    if (m_end >= kFrameWindow)
        return false;
    // Grown to make room for the read; the second resize cuts the string back to the bytes that
    // really came.
    m_frameBuffer.resize(kFrameWindow);
    const qint64 got = m_file->read(&m_frameBuffer[m_end], static_cast<qint64>(kFrameWindow - m_end));
    if (got > 0)
        m_end += static_cast<size_t>(got);
    m_frameBuffer.resize(m_end);
    return got > 0;
}

// The file's own position is already past the buffered bytes, so it cannot be used here. With size
// 1000, m_consumed 600 and m_position 150, 250 bytes are left. A file that has shrunk below the
// parse position gives 0 instead of wrapping around.
uint64_t RadarTxtFile::bytesLeft() const
{
    const qint64 size = m_file->size();
    const uint64_t parsed = m_consumed + m_position;
    return size > 0 && static_cast<uint64_t>(size) > parsed ? static_cast<uint64_t>(size) - parsed : 0;
}

// begin and end point into m_frameBuffer and hold only until the next call, which may move or
// resize it.
bool RadarTxtFile::nextLine(const char*& begin, const char*& end)
{
    for (;;)
    {
        const char* const first = m_frameBuffer.data() + m_position;
        const size_t available = m_end - m_position;
        const void* feed = available ? std::memchr(first, '\n', available) : nullptr;
        if (feed)
        {
            begin = first;
            end = static_cast<const char*>(feed);
            m_position += static_cast<size_t>(end - begin) + 1;
            break;
        }
        // After a successful refill the search starts again at the first unread byte, so a line
        // cut by the window's edge is found whole.
        if (!refill())
        {
            // The last line may lack its line end.
            if (m_position >= m_end)
                return false;
            begin = m_frameBuffer.data() + m_position;
            end = m_frameBuffer.data() + m_end;
            m_position = m_end;
            break;
        }
    }
    // Files with plain LF line ends are read as well.
    if (end > begin && end[-1] == '\r')
        --end;
    return true;
}

// The check divides the bytes left instead of multiplying the sample count, which could overflow:
// 1000 bytes allow at most 500 samples.
bool RadarTxtFile::readFrame(uint64_t samplesPerFrame, RadarFileFrame& frame)
{
    // A frame the rest of the file cannot hold is refused before it is sized.
    if (samplesPerFrame > bytesLeft() / kMinSampleLineBytes)
    {
        // Only the existing samples are zeroed; the vector does not take on the refused size.
        frame.samples.assign(frame.samples.size(), 0.0f);
        return false;
    }
    frame.samples.resize(samplesPerFrame);
    const char* begin = nullptr;
    const char* end = nullptr;
    bool ok = true;
    // Blank lines are skipped only ahead of a frame. Between samples they end the frame as an
    // error, because wholeNumber() refuses them.
    do
    {
        ok = nextLine(begin, end);
    } while (ok && isBlank(begin, end));
    int32_t number = 0;
    ok = ok && startsWith(begin, end, kFrameKey) && wholeNumber(begin + std::strlen(kFrameKey), end, number);
    if (ok)
        frame.frameNumber = number;
    uint64_t i = 0;
    for (; ok && i < samplesPerFrame; ++i)
    {
        double value = 0.0;
        ok = nextLine(begin, end) && wholeNumber(begin, end, value);
        if (ok)
            frame.samples[i] = static_cast<float>(value);
    }
    // The loop still counts i up after a failed line, so the failed sample is i - 1. If the third
    // line is bad, i is 3 and zeroing starts at index 2, keeping the first two values. An i of 0
    // means the frame number line failed, or no samples were asked for.
    if (!ok)
    {
        // What was not read is zero, never a value left from an earlier frame.
        const uint64_t from = i == 0 ? 0 : i - 1;
        std::fill(frame.samples.begin() + static_cast<std::ptrdiff_t>(from), frame.samples.end(), 0.0f);
    }
    return ok;
}

// frames must already hold count elements; it is not grown. When a frame fails, those before it
// stay complete and those after it are untouched.
bool RadarTxtFile::readFrames(uint64_t count, uint64_t samplesPerFrame, std::vector<RadarFileFrame>& frames)
{
    if (!canRead() || count > frames.size())
        return false;
    // At position 0 the header has not been read yet, so that is made up for here. A copy is
    // passed because readHeader() sets m_header itself.
    if (m_file->pos() == 0 && !m_inFrames)
    {
        RadarFileHeader header = m_header;
        if (!readHeader(header))
            return false;
    }
    // Changes over to the window: it starts empty, and m_consumed starts with the bytes the header
    // took. From then on only refill() may read from the file, or the window would miss bytes.
    if (!m_inFrames)
    {
        resetFrameBuffer();
        m_consumed = static_cast<uint64_t>(m_file->pos());
        m_inFrames = true;
    }
    for (uint64_t i = 0; i < count; ++i)
    {
        if (!readFrame(samplesPerFrame, frames[i]))
            return false;
    }
    return true;
}

bool RadarTxtFile::writeAll(const char* data, qint64 size)
{
    if (!m_failure.isEmpty())
        return false;
    // Cleared so that the reason given below cannot come from an earlier call. A write that takes
    // only part of the data counts as a failure too.
    errno = 0;
    if (m_file->write(data, size) == size)
        return true;
    m_failure = failureReason(m_file.get(), errno);
    return false;
}

bool RadarTxtFile::writeHeader(const RadarFileHeader& header)
{
    // After a failure nothing more is written: nothing is formatted either.
    if (!canWrite() || !m_failure.isEmpty())
        return false;
    m_header = header;
    std::string& out = m_buffer;
    out.clear();
    appendLine(out, kFirstLine);
    for (const char* comment : kCommentLines)
        appendLine(out, comment);
    for (const KeyLine& line : kKeyLines)
    {
        out.append(line.key);
        if (line.real)
            appendFloat(out, header.*line.real);
        else if (line.enumeration)
            appendInteger(out, header.*line.enumeration);
        else
            appendInteger(out, header.*line.count);
        out.append("\r\n");
    }
    // The empty line that readHeader() skips before the first frame.
    out.append("\r\n");
    return writeAll(out.data(), static_cast<qint64>(out.size()));
}

bool RadarTxtFile::writeFrames(uint64_t count, uint64_t samplesPerFrame,
                               const std::vector<RadarFileFrame>& frames)
{
    if (!canWrite() || count > frames.size())
        return false;
    for (uint64_t i = 0; i < count; ++i)
    {
        if (!writeFrame(samplesPerFrame, frames[i]))
            return false;
    }
    return true;
}

// A longer frame is cut to samplesPerFrame and a shorter one refused, because readFrame() counts
// on exactly that many lines. Frame 7 with 0.5 and 0.25 becomes "# Frame_Number = 7", "0.500000"
// and "0.250000".
bool RadarTxtFile::writeFrame(uint64_t samplesPerFrame, const RadarFileFrame& frame)
{
    if (!canWrite() || frame.samples.size() < samplesPerFrame || !m_failure.isEmpty())
        return false;
    std::string& out = m_buffer;
    out.clear();
    out.append(kFrameKey);
    appendInteger(out, frame.frameNumber);
    out.append("\r\n");
    for (uint64_t i = 0; i < samplesPerFrame; ++i)
    {
        appendFloat(out, frame.samples[i]);
        out.append("\r\n");
    }
    return writeAll(out.data(), static_cast<qint64>(out.size()));
}
