#pragma once
// The text recording format ".raw.txt": ASCII lines ended by CR LF; the line
// "QDRT", six comment lines, one "# <key> = <value>" line per header field
// (without magic and header size), an empty line, then per frame the line
// "# Frame_Number = <n>" and one line per sample. Numbers are written in the
// C locale whatever the user's locale is ("%f" for floats).

#include <Radar/FMCW/StandardMode/IRadarFileReader.h>
#include <Radar/FMCW/StandardMode/IRadarFileWriter.h>

#include <QFile>

#include <memory>
#include <string>

class RadarTxtFile : public virtual IRadarFileReader, public virtual IRadarFileWriter
{
public:
    RadarTxtFile();
    ~RadarTxtFile() override;

    RadarTxtFile(const RadarTxtFile&) = delete;
    RadarTxtFile& operator=(const RadarTxtFile&) = delete;

    bool isValid(const QString& path) override;
    bool open(const QString& path, QIODevice::OpenMode mode) override;
    bool readHeader(RadarFileHeader& header) override;
    // Reads on from where the previous call stopped. Each sample line holds
    // one value (sign, "nan" and "inf" included); false for a line that is not
    // a number and when the file ends before count frames are complete (the
    // missing samples stay 0). A frame is sized only when the rest of the file
    // can hold it (two bytes per sample line at least), and the file is read
    // through a buffer, so a file that shrinks meanwhile just ends early.
    bool readFrames(uint64_t count, uint64_t samplesPerFrame, std::vector<RadarFileFrame>& frames) override;
    bool writeHeader(const RadarFileHeader& header) override;
    bool writeFrames(uint64_t count, uint64_t samplesPerFrame,
                     const std::vector<RadarFileFrame>& frames) override;
    bool writeFrame(uint64_t samplesPerFrame, const RadarFileFrame& frame) override;
    bool flush(QString* reason = nullptr) override;
    QString errorString() const override { return m_failure; }

    // The last header read or written (the default header before that).
    const RadarFileHeader& header() const { return m_header; }

private:
    bool canRead() const;
    bool canWrite() const;
    void resetFrameBuffer();
    void closeFile();
    bool readLine(QByteArray& line);
    bool readPreamble();
    // The next line of the frame section, without its line end; false at its end.
    bool nextLine(const char*& begin, const char*& end);
    // Moves the unread bytes to the front and appends what the file has; false when nothing came.
    bool refill();
    // Bytes of the file after the parse position, as large as the file is now.
    uint64_t bytesLeft() const;
    bool readFrame(uint64_t samplesPerFrame, RadarFileFrame& frame);
    bool writeAll(const char* data, qint64 size);

    std::unique_ptr<QFile> m_file;
    QString m_failure;
    RadarFileHeader m_header;
    // Window of the frame section: [m_position, m_end) of m_frameBuffer is
    // unread; m_consumed counts the file's bytes before m_position.
    std::string m_frameBuffer;
    size_t m_position = 0;
    size_t m_end = 0;
    uint64_t m_consumed = 0;
    bool m_inFrames = false;
    // Reused for every frame written.
    std::string m_buffer;
};
