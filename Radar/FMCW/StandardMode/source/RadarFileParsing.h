#pragma once
// Converts a finished binary recording "<base>.raw.bin" into the text format
// "<base>.raw.txt" on a thread of its own, in chunks of at most 8 frames,
// reports progress in percent and stores the number of converted frames as
// "parsed_data" in the recording's settings file "<base>.json".
//
// start, stop and the destructor run in the GUI thread; the conversion's
// signals come from its thread. A stop asks the conversion to end after its
// current chunk and waits up to 3000 ms; a conversion still running then is
// left to end on its own (never terminated) and reports nothing more.

#include <Radar/FMCW/StandardMode/IRadarFileReader.h>
#include <Radar/FMCW/StandardMode/IRadarFileWriter.h>

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>

class IRadarConfiguration;
class QThread;
class RadarConfigurationUtils;

class RadarFileParsing : public QObject
{
    Q_OBJECT

public:
    static constexpr uint64_t kChunkFrames = 8;
    static constexpr unsigned long kStopTimeoutMs = 3000;

    // Neither pointer is owned; no thread, reader or writer until start.
    RadarFileParsing(IRadarConfiguration* configuration, RadarConfigurationUtils* utils,
                     const QString& sourcePath, const QString& destinationPath, const QString& settingsPath);
    // Stops a running conversion (without reporting finished).
    ~RadarFileParsing() override;

    // Opens both files and starts the conversion thread. When a file cannot
    // be opened: errorDetected ("Cannot parse from source file!" or "Cannot
    // parse to destination file!"), then finished; nothing is converted.
    // One conversion per object: a second start does nothing.
    void start();

    // Frames converted so far.
    uint64_t convertedFrames() const;

    // By file type: RadarBinFile for ".raw.bin", RadarTxtFile for ".raw.txt", else null.
    virtual std::shared_ptr<IRadarFileReader> createReader(const QString& path);
    virtual std::shared_ptr<IRadarFileWriter> createWriter(const QString& path);
    // Starts the conversion thread once.
    virtual void startThread();
    // Waits for the conversion thread (bounded) and forgets it.
    virtual void waitForThread();

public slots:
    // Ends a running conversion after its current chunk, releases reader and
    // writer (closing both files) and reports finished, unless the conversion
    // has reported it already.
    void stop();

signals:
    void errorDetected(QString message, QString details);
    void convertingToTxt(int progress);
    void finished();

private:
    struct Run;
    static void convert(const std::shared_ptr<Run>& run);
    void storeParsedData(int frames);

    IRadarConfiguration* const m_configuration;
    RadarConfigurationUtils* const m_utils;
    const QString m_sourcePath;
    const QString m_destinationPath;
    const QString m_settingsPath;
    std::shared_ptr<Run> m_run;
    QThread* m_thread = nullptr;
};
