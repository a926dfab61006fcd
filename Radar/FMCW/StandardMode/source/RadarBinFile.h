#pragma once
// The binary recording format ".raw.bin": the 88-byte header, then the frames
// back to back, each a frame number and Samples_per_Frame samples, all
// big-endian. There is no frame count: it follows from the file size.

#include <Radar/FMCW/StandardMode/IRadarFileReader.h>
#include <Radar/FMCW/StandardMode/IRadarFileWriter.h>

#include <QDataStream>
#include <QFile>

#include <memory>

class RadarBinFile : public virtual IRadarFileReader, public virtual IRadarFileWriter
{
public:
    RadarBinFile();
    ~RadarBinFile() override;

    RadarBinFile(const RadarBinFile&) = delete;
    RadarBinFile& operator=(const RadarBinFile&) = delete;

    bool isValid(const QString& path) override;
    bool open(const QString& path, QIODevice::OpenMode mode) override;
    bool readHeader(RadarFileHeader& header) override;
    bool readFrames(uint64_t count, uint64_t samplesPerFrame, std::vector<RadarFileFrame>& frames) override;
    bool writeHeader(const RadarFileHeader& header) override;
    bool writeFrames(uint64_t count, uint64_t samplesPerFrame,
                     const std::vector<RadarFileFrame>& frames) override;
    // The samples are taken as they lie in memory: the caller hands them over
    // already in big-endian byte order.
    bool writeFrame(uint64_t samplesPerFrame, const RadarFileFrame& frame) override;
    bool flush(QString* reason = nullptr) override;
    QString errorString() const override { return m_failure; }

    // The last header read or written (the default header before that).
    const RadarFileHeader& header() const { return m_header; }

private:
    bool canRead() const;
    bool canWrite() const;
    void closeFile();
    bool skipHeader();
    bool readFrame(uint64_t samplesPerFrame, RadarFileFrame& frame);
    // Keeps the file's reason of a failed write; false.
    bool failed();

    std::unique_ptr<QFile> m_file;
    QString m_failure;
    QDataStream m_stream;
    RadarFileHeader m_header;
};
