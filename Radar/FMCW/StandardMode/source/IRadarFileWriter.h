#pragma once
// Writes a raw-data recording. Every failure is a false result; nothing throws.

#include <Radar/FMCW/StandardMode/RadarFileFrame.h>
#include <Radar/FMCW/StandardMode/RadarFileHeader.h>

#include <Core/RegularFile.h>

#include <QFile>
#include <QFileDevice>
#include <QIODevice>
#include <QString>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <vector>

class IRadarFileWriter
{
public:
    virtual ~IRadarFileWriter() = default;

    virtual bool open(const QString& path, QIODevice::OpenMode mode) = 0;
    virtual bool writeHeader(const RadarFileHeader& header) = 0;
    // Writes the first count records of frames in order and stops at the first failure.
    virtual bool writeFrames(uint64_t count, uint64_t samplesPerFrame,
                             const std::vector<RadarFileFrame>& frames) = 0;
    virtual bool writeFrame(uint64_t samplesPerFrame, const RadarFileFrame& frame) = 0;
    // Hands everything written so far to the file system; false (with the
    // system's reason) when it did not get there, as on a full disk. What was
    // flushed survives the end of the process, however abrupt.
    virtual bool flush(QString* reason = nullptr) = 0;
    // The system's reason of the first failed open, write or flush since the
    // last open; empty when none failed. After a failed write or flush no
    // frame is written any more, so the file stays a run of whole frames
    // followed at most by a part of one.
    virtual QString errorString() const = 0;

protected:
    // flush of a writer whose bytes go to `file` (null when none is open).
    static bool flushFile(QFileDevice* file, QString* reason)
    {
        errno = 0;
        const bool flushed = file && file->isOpen() && file->isWritable() && file->flush();
        const int error = errno;
        if (!flushed && reason)
            *reason = failureReason(file, error);
        return flushed;
    }

    // flush of a writer that keeps its first failure in `failure`: after a
    // failed write or flush nothing is flushed any more and every flush
    // gives that first reason.
    static bool flushOnce(QFileDevice* file, QString& failure, QString* reason)
    {
        if (failure.isEmpty())
            flushFile(file, &failure);
        if (!failure.isEmpty() && reason)
            *reason = failure;
        return failure.isEmpty();
    }

    // The recording file at `path` opened with `mode`, the first failure
    // cleared; null with the reason in `failure` when refused. A recording
    // is read only from a regular file: a FIFO would block the open.
    static std::unique_ptr<QFile> openRecordingFile(const QString& path, QIODevice::OpenMode mode,
                                                    QString& failure)
    {
        auto file = std::make_unique<QFile>(path);
        failure = (mode & QIODevice::WriteOnly) ? (file->open(mode) ? QString() : file->errorString())
                                                : RegularFile::openForReading(*file, path, mode);
        if (!failure.isEmpty())
            file.reset();
        return file;
    }

    // Why a write or flush of `file` failed just now, given errno as it was
    // right after it (cleared before it). Qt gives no reason for a write that
    // stopped half-way, as on a disk that filled; errno still holds it then.
    static QString failureReason(const QFileDevice* file, int error)
    {
        if (error != 0)
            return qt_error_string(error);
        return file ? file->errorString() : QStringLiteral("No file is open");
    }
};
