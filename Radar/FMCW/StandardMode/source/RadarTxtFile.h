#pragma once
// The text recording format ".raw.txt": ASCII lines ended by CR LF; the line
// "QDRT", six comment lines, one "# <key> = <value>" line per header field
// (without magic and header size), an empty line, then per frame the line
// "# Frame_Number = <n>" and one line per sample. Numbers are written in the
// C locale whatever the user's locale is ("%f" for floats).

#include "IRadarFileReader.h"
#include "IRadarFileWriter.h"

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
    // missing samples stay 0).
    bool readFrames(uint64_t count, uint64_t samplesPerFrame, std::vector<RadarFileFrame>& frames) override;
    bool writeHeader(const RadarFileHeader& header) override;
    bool writeFrames(uint64_t count, uint64_t samplesPerFrame,
                     const std::vector<RadarFileFrame>& frames) override;
    bool writeFrame(uint64_t samplesPerFrame, const RadarFileFrame& frame) override;

    // The last header read or written (the default header before that).
    const RadarFileHeader& header() const { return m_header; }

private:
    bool canRead() const;
    bool canWrite() const;
    void unmap();
    void closeFile();
    bool readLine(QByteArray& line);
    bool readPreamble();
    bool mapRest();
    // The next line of the mapped frame section, without its line end; false at its end.
    bool nextLine(const char*& begin, const char*& end);
    bool readFrame(uint64_t samplesPerFrame, RadarFileFrame& frame);
    bool writeAll(const char* data, qint64 size);

    std::unique_ptr<QFile> m_file;
    RadarFileHeader m_header;
    // Read-only map of the frame section and the parse position inside it.
    uchar* m_mapStart = nullptr;
    uchar* m_mapEnd = nullptr;
    bool m_mapped = false;
    const char* m_position = nullptr;
    // Reused for every frame written.
    std::string m_buffer;
};
