/*
 * Reads and writes radar recordings through a single QDataStream bound to the file that open last
 * opened. A successful open comes first, then the header, then the frames; the multi-frame methods
 * skip the header themselves if it was not passed yet. Header fields and frame numbers go through
 * the stream's operators, while samples move as raw bytes: reading turns them into host byte
 * order, writing expects them converted already. A failed write leaves its reason in m_failure,
 * and while that text is not empty writeHeader and writeFrame refuse to add to the file.
 */
#include <Radar/FMCW/StandardMode/RadarBinFile.h>

#include <Core/RegularFile.h>

#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <limits>

namespace
{
// QDataStream moves at most an int of bytes per call.
constexpr uint64_t kMaxBlockBytes = 1u << 30;

// Reads into a copy, because QDataStream zeroes its target when the data runs out. A header cut
// short therefore keeps the former values in the fields that could not be read.
template <typename Field> bool readField(QDataStream& stream, Field& field)
{
    Field value = field;
    stream >> value;
    if (stream.status() != QDataStream::Ok)
        return false;
    field = value;
    return true;
}

// Checks the status after the single field, so a chain joined with && stops at the first field
// that fails.
template <typename Field> bool writeField(QDataStream& stream, Field value)
{
    stream << value;
    return stream.status() == QDataStream::Ok;
}
} // namespace

RadarBinFile::RadarBinFile() = default;

RadarBinFile::~RadarBinFile()
{
    closeFile();
}

bool RadarBinFile::canRead() const
{
    return m_file && m_file->isOpen() && m_file->isReadable();
}

bool RadarBinFile::canWrite() const
{
    return m_file && m_file->isOpen() && m_file->isWritable();
}

bool RadarBinFile::flush(QString* reason)
{
    return flushOnce(m_file.get(), m_failure, reason);
}

// Returns false in every case, so callers can end with "ok || failed()". The first reason wins;
// later failures are usually just its consequences.
bool RadarBinFile::failed()
{
    // Taken before anything else, since the calls below may change errno.
    const int error = errno;
    if (m_failure.isEmpty())
        m_failure = failureReason(m_file.get(), error);
    return false;
}

void RadarBinFile::closeFile()
{
    // The stream holds a plain pointer to the file, so it is detached before the file is
    // destroyed.
    m_stream.setDevice(nullptr);
    if (m_file)
        m_file->close();
    m_file.reset();
}

// Whatever was open is closed first. After a failure there is no file, and canRead and canWrite
// both answer false.
bool RadarBinFile::open(const QString& path, QIODevice::OpenMode mode)
{
    closeFile();
    m_file = openRecordingFile(path, mode, m_failure);
    if (!m_file)
        return false;
    m_stream.setDevice(m_file.get());
    m_stream.setByteOrder(QDataStream::BigEndian);
    // At QDataStream's default precision a float would take eight bytes; the format has four.
    m_stream.setFloatingPointPrecision(QDataStream::SinglePrecision);
    return true;
}

// Tests the first two header fields, then closes again. A file that was open before is lost by
// this call, and the tested one must be opened anew to be read.
bool RadarBinFile::isValid(const QString& path)
{
    if (!open(path, QIODevice::ReadOnly))
        return false;
    quint32 magic = 0;
    float version = 0.0f;
    m_stream >> magic >> version;
    const bool valid =
        m_stream.status() == QDataStream::Ok && magic == RadarFileHeader::kMagic && version == 1.0f;
    closeFile();
    return valid;
}

// Reads from the current position without seeking, so it belongs directly after open. When it
// fails, the fields read up to then stay in the caller's header and in m_header.
bool RadarBinFile::readHeader(RadarFileHeader& header)
{
    if (!canRead())
        return false;
    m_stream.resetStatus();
    QDataStream& s = m_stream;
    RadarFileHeader& h = header;
    // The order of this chain is the file layout and must stay the same as in writeHeader.
    const bool ok = readField(s, h.Magic) && readField(s, h.Version) && readField(s, h.Header_Size) &&
                    readField(s, h.Num_Tx_Antennas) && readField(s, h.Num_Rx_Antennas) &&
                    readField(s, h.Mask_Tx_Antennas) && readField(s, h.Mask_Rx_Antennas) &&
                    readField(s, h.Are_Rx_Antennas_Interleaved) && readField(s, h.Modulation_Type_Enum) &&
                    readField(s, h.Chirp_Shape_Enum) && readField(s, h.Lower_RF_Frequency_kHz) &&
                    readField(s, h.Upper_RF_Frequency_kHz) && readField(s, h.Sampling_Frequency_kHz) &&
                    readField(s, h.ADC_Resolution_Bits) && readField(s, h.Are_ADC_Samples_Normalized) &&
                    readField(s, h.Data_Format_Enum) && readField(s, h.Chirps_per_Frame) &&
                    readField(s, h.Samples_per_Chirp) && readField(s, h.Samples_per_Frame) &&
                    readField(s, h.Chirp_Time_sec) && readField(s, h.Pulse_Repetition_Time_sec) &&
                    readField(s, h.Frame_Period_sec);
    m_header = header;
    return ok;
}

bool RadarBinFile::writeHeader(const RadarFileHeader& header)
{
    if (!canWrite() || !m_failure.isEmpty())
    {
        m_header = header;
        return false;
    }
    // Cleared so that failed() cannot pick up an error left by an earlier, unrelated call.
    errno = 0;
    m_stream.resetStatus();
    QDataStream& s = m_stream;
    const RadarFileHeader& h = header;
    const bool ok = writeField(s, h.Magic) && writeField(s, h.Version) && writeField(s, h.Header_Size) &&
                    writeField(s, h.Num_Tx_Antennas) && writeField(s, h.Num_Rx_Antennas) &&
                    writeField(s, h.Mask_Tx_Antennas) && writeField(s, h.Mask_Rx_Antennas) &&
                    writeField(s, h.Are_Rx_Antennas_Interleaved) && writeField(s, h.Modulation_Type_Enum) &&
                    writeField(s, h.Chirp_Shape_Enum) && writeField(s, h.Lower_RF_Frequency_kHz) &&
                    writeField(s, h.Upper_RF_Frequency_kHz) && writeField(s, h.Sampling_Frequency_kHz) &&
                    writeField(s, h.ADC_Resolution_Bits) && writeField(s, h.Are_ADC_Samples_Normalized) &&
                    writeField(s, h.Data_Format_Enum) && writeField(s, h.Chirps_per_Frame) &&
                    writeField(s, h.Samples_per_Chirp) && writeField(s, h.Samples_per_Frame) &&
                    writeField(s, h.Chirp_Time_sec) && writeField(s, h.Pulse_Repetition_Time_sec) &&
                    writeField(s, h.Frame_Period_sec);
    m_header = header;
    return ok || failed();
}

// Moves forward only: at position 0 it seeks to the end of the header, while further on it stays,
// so repeated calls of readFrames continue with the next frame. Callers check first that a file is
// open.
bool RadarBinFile::skipHeader()
{
    if (m_file->pos() < RadarFileHeader::kHeaderSize)
        return m_file->seek(RadarFileHeader::kHeaderSize);
    return true;
}

// The caller sizes the vector; asking for more frames than it holds is refused. On a failure the
// frames before the bad one are already filled.
bool RadarBinFile::readFrames(uint64_t count, uint64_t samplesPerFrame, std::vector<RadarFileFrame>& frames)
{
    if (!canRead() || count > frames.size())
        return false;
    m_stream.resetStatus();
    if (!skipHeader())
        return false;
    for (uint64_t i = 0; i < count; ++i)
    {
        if (!readFrame(samplesPerFrame, frames[i]))
            return false;
    }
    return m_stream.status() == QDataStream::Ok;
}

bool RadarBinFile::readFrame(uint64_t samplesPerFrame, RadarFileFrame& frame)
{
    // A frame that the rest of the file cannot hold is not read at all, so a
    // corrupted size never turns into a huge allocation.
    const qint64 left = std::max<qint64>(0, m_file->size() - m_file->pos());
    const uint64_t needed = radarFileRecordBytes(samplesPerFrame); // sizes come from radarFileSamplesPerFrame
    // A record is 4 bytes of frame number plus 4 per sample, so 1000 samples need 4004. The first
    // test catches sizes whose product would wrap past 64 bits and make the needed bytes look
    // small.
    if (samplesPerFrame > (std::numeric_limits<uint64_t>::max() - 4u) / 4u ||
        needed > static_cast<uint64_t>(left))
        return false;

    frame.samples.resize(samplesPerFrame);
    qint32 number = 0;
    m_stream >> number;
    if (m_stream.status() != QDataStream::Ok)
        return false;
    frame.frameNumber = number;

    char* data = reinterpret_cast<char*>(frame.samples.data());
    uint64_t remaining = samplesPerFrame * 4u;
    while (remaining > 0)
    {
        // A frame of 1200000000 bytes goes in two blocks, 1073741824 and then 126258176, both
        // within the range of int.
        const int block = static_cast<int>(std::min(remaining, kMaxBlockBytes));
        if (m_stream.readRawData(data, block) != block)
            return false;
        data += block;
        remaining -= static_cast<uint64_t>(block);
    }
    // The words are converted as bit patterns, so that no sample value is
    // touched by a floating-point operation on the way.
    for (float& sample : frame.samples)
    {
        // The bytes 3F 80 00 00 become the word 0x3F800000, which is 1.0f. On a big-endian host
        // the conversion changes nothing.
        quint32 word = 0;
        std::memcpy(&word, &sample, sizeof word);
        word = qFromBigEndian(word);
        std::memcpy(&sample, &word, sizeof word);
    }
    return true;
}

// Stops at the first frame that fails; those before it stay in the file. Samples are not converted
// here, so they must be big-endian like those given to writeFrame.
bool RadarBinFile::writeFrames(uint64_t count, uint64_t samplesPerFrame,
                               const std::vector<RadarFileFrame>& frames)
{
    if (!canWrite() || count > frames.size())
        return false;
    if (!skipHeader())
        return false;
    for (uint64_t i = 0; i < count; ++i)
    {
        if (!writeFrame(samplesPerFrame, frames[i]))
            return false;
    }
    return true;
}

bool RadarBinFile::writeFrame(uint64_t samplesPerFrame, const RadarFileFrame& frame)
{
    // A vector shorter than the frame is refused before a byte is written, and without setting
    // m_failure, so a later correct frame can still be written. Extra samples at the end of a
    // longer one are ignored.
    if (!canWrite() || frame.samples.size() < samplesPerFrame || !m_failure.isEmpty())
        return false;
    errno = 0;
    m_stream.resetStatus();
    m_stream << static_cast<qint32>(frame.frameNumber);
    if (m_stream.status() != QDataStream::Ok)
        return failed();
    const char* data = reinterpret_cast<const char*>(frame.samples.data());
    uint64_t remaining = samplesPerFrame * 4u;
    while (remaining > 0)
    {
        const int block = static_cast<int>(std::min(remaining, kMaxBlockBytes));
        // A short write can leave part of a record at the end of the file. The reason kept by
        // failed() stops later frames from being appended behind it.
        if (m_stream.writeRawData(data, block) != block)
            return failed();
        data += block;
        remaining -= static_cast<uint64_t>(block);
    }
    return m_stream.status() == QDataStream::Ok || failed();
}
