#pragma once
// The life cycle of the standard mode's recordings: starts a recording with
// the parts it is given, hands it each frame of the acquisition, ends it at
// the user's stop or when its recorder reports the frame count reached, keeps
// each file recording until it has written everything, then starts its
// conversion to text and keeps that until it is done.
//
// Threads: addFrame runs on the acquisition thread, everything else on the
// thread the object lives on (the GUI thread). The recorder and the presence
// log are exchanged under one mutex, held for the one frame or the swap.
// Recordings are counted, so that the recorder's end report of an older
// recording, which arrives queued, does not end a newer one.

#include <Radar/Common/RadarEventCode.h>
#include <Radar/FMCW/Common/SharedFrame.h>

#include <QMutex>
#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include <qdx/presence_sensing.h>

class ICoreConfiguration;
class IRadarConfiguration;
class IRadarRecordingParts;
class RadarConfigurationUtils;
class RadarFileParsing;
class RadarFileRecording;
class RadarPresenceSensingRecorder;
class RadarRecorder;

class RadarRecordingLifeCycle : public QObject
{
    Q_OBJECT

public:
    using PresenceResult = std::shared_ptr<const qdx_PresenceSensing_Result_t>;

    // None of the four is owned; all must outlive this object. The core
    // configuration may be null: no recording starts then.
    RadarRecordingLifeCycle(IRadarRecordingParts* parts, ICoreConfiguration* coreConfiguration,
                            IRadarConfiguration* configuration, RadarConfigurationUtils* utils,
                            QObject* parent = nullptr);
    // Conversions still running are stopped without their end report.
    ~RadarRecordingLifeCycle() override;

    bool isRecordingActive() const;
    bool isParsingActive() const { return m_parsingActive; }

    // Starts a recording unless one runs; nothing starts when a part is
    // missing or the data file cannot be written (its error was reported).
    void startRecording();
    // Ends the running recording: its last batch goes to the file recording,
    // which writes it and then starts the conversion, if one was chosen.
    void stopRecording();
    // Stops every running conversion.
    void stopParsing();
    // Ends the running recording for good: no conversion starts any more,
    // and the file recordings still writing finish before this returns
    // (bounded). The acquisition must be stopped.
    void finishRecordingNow();

    // Acquisition thread: hands the frame to the running recording. A frame
    // and its presence line are recorded together, and only for a frame the
    // recorder took: the recorder's end, which addFrame may reach, closes the
    // presence log only once the lock is free. presence is null when no
    // presence sensing ran for the frame.
    void addFrame(const SharedFrame& frame, int frameNumber, const PresenceResult* presence);

signals:
    void triggerEvent(RadarEventCode code, QString message, QString details);
    void convertingToTxt(int progress);
    void isRecordingActiveChanged(bool value);
    void isParsingActiveChanged(bool value);

private:
    // The running recording's recorder and presence log, out of the acquisition's reach.
    std::pair<std::unique_ptr<RadarRecorder>, std::unique_ptr<RadarPresenceSensingRecorder>> takeRecorders();
    // Steps run when the recorder, the file recording or a conversion ended.
    void onRecorderFinished(uint64_t generation);
    void onRecordingFinished(RadarFileRecording* recording);
    void onConversionFinished(RadarFileParsing* conversion);
    void setParsing(bool active);
    void reportError(const QString& message, const QString& details);
    // Releases an object that is still emitting once control is back in the event loop.
    void retire(std::unique_ptr<QObject> object);

    IRadarRecordingParts* m_parts;
    ICoreConfiguration* m_coreConfiguration;
    IRadarConfiguration* m_configuration;
    RadarConfigurationUtils* m_utils;

    // Guards the two recorders the acquisition thread writes to.
    mutable QMutex m_recordingMutex;
    std::unique_ptr<RadarRecorder> m_recorder;
    std::unique_ptr<RadarPresenceSensingRecorder> m_presenceSensingRecorder;
    // File recordings still writing (the current one last) and conversions
    // still running; each lives until its own finished.
    std::vector<std::unique_ptr<RadarFileRecording>> m_fileRecordings;
    std::vector<std::unique_ptr<RadarFileParsing>> m_conversions;
    // The conversion each file recording starts when it is done.
    std::vector<std::pair<RadarFileRecording*, std::unique_ptr<RadarFileParsing>>> m_pendingConversions;
    bool m_parsingActive = false;
    // Counts recordings, so that a late end report finds no newer recording.
    uint64_t m_recordingGeneration = 0;
    // Set once the mode closes: no conversion starts any more.
    bool m_closing = false;
    std::vector<std::unique_ptr<QObject>> m_retired;
};
