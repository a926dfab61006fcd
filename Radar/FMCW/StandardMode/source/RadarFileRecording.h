#pragma once
// Writes the batches of a recording to "<base>.raw.bin" on a writer thread of
// its own. The recording's settings file "<base>.json" is saved when the
// recording starts, from the configuration the frames are recorded with; its
// frame count follows the frames written, batch by batch, so a recording cut
// short (a crash, a kill) still describes its data file. When the recorder is
// done, the writer thread writes what is queued while the GUI thread goes on;
// frames that could not be written are reported with their count. Lives in
// the GUI thread.

#include <Radar/FMCW/StandardMode/IRadarFileWriter.h>
#include <Radar/FMCW/StandardMode/RadarRecordingBatch.h>

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>

class CyclicTaskWorker;
class IRadarConfiguration;
class RadarBatchWriter;
class RadarConfigurationUtils;

class RadarFileRecording : public QObject
{
    Q_OBJECT

public:
    // Neither pointer is owned.
    RadarFileRecording(IRadarConfiguration* configuration, RadarConfigurationUtils* utils,
                       const QString& dataPath, const QString& settingsPath);
    // Stops the writer thread and writes what is still queued.
    ~RadarFileRecording() override;

    // Opens the data file, writes its header from the applied configuration,
    // saves the settings file and starts the writer thread; "Cannot write to
    // recording file!" when that fails.
    void start();
    // Ends the recording in the calling thread: what is queued is written
    // (bounded), the settings file completed; then finished.
    void finishNow();

    // Whether start opened the data file and runs the writer thread.
    bool isWriting() const;
    uint32_t writtenFrames() const;
    uint64_t samplesPerFrame() const;

    // A RadarBinFile for ".raw.bin", a RadarTxtFile for ".raw.txt", else null.
    virtual std::shared_ptr<IRadarFileWriter> createWriter(const QString& path);

public slots:
    void collectRadarBuffer(ptrToBuffer batch);
    // The recorder is done: the writer thread writes the rest and the
    // recording reports finished once the file and its count are complete.
    void collectingStopped();
    // Ends the writer thread, then writes the queued batches in the calling thread.
    void stop();

signals:
    void finished();
    void errorDetected(QString message, QString details);

protected:
    // Tells queued slot calls from direct ones (see collectRadarBuffer).
    bool event(QEvent* event) override;

private:
    bool writeFileHeader();
    // Whole frames in the data file, once it is closed.
    uint32_t framesInFile() const;
    // Cuts the closed data file back to its whole frames: a write that
    // failed half-way leaves part of a frame at the end. The whole frames.
    uint32_t trimToWholeFrames() const;
    // The writer thread has written everything: join it, complete the files.
    void onWriterDone();
    // Closes the data file, stores the final count, reports lost frames, finished.
    void complete();
    // Delivers the queued calls that wait for this object in its thread.
    void collectPostedBatches();

    IRadarConfiguration* const m_configuration;
    RadarConfigurationUtils* const m_utils;
    const QString m_dataPath;
    const QString m_settingsPath;
    std::shared_ptr<RadarBatchWriter> m_batches;
    std::unique_ptr<CyclicTaskWorker> m_worker;
    bool m_collectingStopped = false;
    // The settings file was saved at the start (its failure was reported
    // then); only then are its counters updated.
    bool m_settingsSaved = false;
    bool m_completed = false;
    bool m_inQueuedCall = false;
};
