#pragma once

#include <Core/CoreExport.h>

#include <QObject>
#include <QString>
#include <QUrl>

#include <cstdint>

// How long a recording runs (a number of frames or a duration) and where it
// goes. A duration is kept a whole multiple of the frame repetition time of
// the running acquisition.
class SORVAN_CORE_EXPORT RecordingUserSettings : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QUrl defaultRecordingPath READ defaultRecordingPath WRITE setDefaultRecordingPath NOTIFY
                   defaultRecordingPathChanged)
    Q_PROPERTY(bool isCustomName READ isCustomName WRITE setIsCustomName NOTIFY isCustomNameChanged)
    Q_PROPERTY(QString customName READ customName WRITE setCustomName NOTIFY customNameChanged)
    Q_PROPERTY(bool timeLimitOnRecording READ timeLimitOnRecording WRITE setTimeLimitOnRecording NOTIFY
                   timeLimitOnRecordingChanged)
    Q_PROPERTY(bool editTextSetter READ editTextSetter WRITE setEditTextSetter NOTIFY editTextSetterChanged)
    Q_PROPERTY(int numOfFrames READ numOfFrames WRITE setNumOfFrames NOTIFY numOfFramesChanged)
    Q_PROPERTY(int hours READ hours WRITE setHours NOTIFY hoursChanged)
    Q_PROPERTY(int minutes READ minutes WRITE setMinutes NOTIFY minutesChanged)
    Q_PROPERTY(int seconds READ seconds WRITE setSeconds NOTIFY secondsChanged)
    Q_PROPERTY(int milliseconds READ milliseconds WRITE setMilliseconds NOTIFY millisecondsChanged)

public:
    // Defaults: no folder yet, 100 frames, a duration of 10 s (off).
    explicit RecordingUserSettings(QObject* parent = nullptr);
    ~RecordingUserSettings() override;

    QUrl defaultRecordingPath() const { return m_defaultRecordingPath; }
    void setDefaultRecordingPath(const QUrl& path);
    bool isCustomName() const { return m_isCustomName; }
    void setIsCustomName(bool value);
    QString customName() const { return m_customName; }
    void setCustomName(const QString& name);
    bool timeLimitOnRecording() const { return m_timeLimitOnRecording; }
    void setTimeLimitOnRecording(bool value);
    bool editTextSetter() const { return m_editTextSetter; }
    void setEditTextSetter(bool value);
    int numOfFrames() const { return m_numOfFrames; }
    void setNumOfFrames(int frames);
    int hours() const { return m_hours; }
    void setHours(int hours);
    int minutes() const { return m_minutes; }
    void setMinutes(int minutes);
    int seconds() const { return m_seconds; }
    void setSeconds(int seconds);
    int milliseconds() const { return m_milliseconds; }
    void setMilliseconds(int milliseconds);

    // The frame repetition time of the running acquisition in milliseconds,
    // 0 while none is known.
    uint32_t frameRepetitionTimeMs() const { return m_frameRepetitionTimeMs; }
    // The duration in milliseconds.
    qint64 totalMilliseconds() const;

    Q_INVOKABLE void updateRecordingTime();
    Q_INVOKABLE bool isRecordingTimeValid() const;
    Q_INVOKABLE bool defaultRecordingPathExists();

    // The folder and file-name stem of a new recording of the named device,
    // without extension: the custom name when one is chosen, otherwise the
    // device name and the local date and time. Separators and characters that
    // are not allowed in file names are replaced by '_', so the stem always
    // stays inside the recording folder.
    virtual QString recordingBasePath(const QString& deviceName);

    // The number of frames a recording takes at the given frame rate.
    quint64 framesToRecord(float frameRateHz) const;

public slots:
    void updateFrameRepetitionTimeS(float value);

signals:
    void timeLimitOnRecordingChanged();
    void editTextSetterChanged();
    void numOfFramesChanged();
    void hoursChanged();
    void minutesChanged();
    void secondsChanged();
    void millisecondsChanged();
    void defaultRecordingPathChanged();
    void isCustomNameChanged();
    void customNameChanged();
    void recordingTimeUpdated();

private:
    QUrl m_defaultRecordingPath;
    bool m_isCustomName = false;
    QString m_customName;
    bool m_timeLimitOnRecording = false;
    bool m_editTextSetter = false;
    int m_numOfFrames = 100;
    int m_hours = 0;
    int m_minutes = 0;
    int m_seconds = 10;
    int m_milliseconds = 0;
    uint32_t m_frameRepetitionTimeMs = 0;
};
