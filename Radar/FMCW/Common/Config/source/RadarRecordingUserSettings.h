#pragma once
// Recording options of the standard mode and the counters that go with a
// recording.

#include <QObject>
#include <memory>

class JSONConfigurationObject;

class RadarRecordingUserSettings : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool applicationOutput READ applicationOutput WRITE setApplicationOutput NOTIFY
                   applicationOutputChanged)
    Q_PROPERTY(bool txtFile READ txtFile WRITE setTxtFile NOTIFY txtFileChanged)

public:
    explicit RadarRecordingUserSettings(QObject* parent = nullptr);

    bool applicationOutput() const { return m_applicationOutput; }
    bool txtFile() const { return m_txtFile; }
    void setApplicationOutput(bool value);
    void setTxtFile(bool value);

    // Counters set by the recorder and by the raw-data conversion; no signal.
    int recordedData() const { return m_recordedData; }
    int parsedData() const { return m_parsedData; }
    void setRecordedData(int value) { m_recordedData = value; }
    void setParsedData(int value) { m_parsedData = value; }

    // Object "recording" of the user settings: "application_output", "txt_file".
    std::unique_ptr<JSONConfigurationObject> toJsonNode();
    // Object "recording" of an extended file: "recorded_data", "parsed_data".
    std::unique_ptr<JSONConfigurationObject> toCountersJsonNode();

signals:
    void applicationOutputChanged();
    void txtFileChanged();

private:
    bool m_applicationOutput = false;
    bool m_txtFile = false;
    int m_recordedData = 0;
    int m_parsedData = 0;
};
