#pragma once
// Makes the objects of one recording: the recorder that counts the frames
// down, the file recording, the conversion to text and the presence-sensing
// log. A null recorder or file recording means no recording starts; a null
// conversion or presence log means that part is not wanted.

#include <QString>

#include <memory>

class IRadarConfiguration;
class RadarConfigurationUtils;
class RadarFileParsing;
class RadarFileRecording;
class RadarPresenceSensingRecorder;
class RadarRecorder;
class RadarRecordingUserSettings;
class RecordingUserSettings;

class IRadarRecordingParts
{
public:
    virtual ~IRadarRecordingParts() = default;

    virtual std::unique_ptr<RadarRecorder> createRecorder(RecordingUserSettings* hostRecording,
                                                          RadarRecordingUserSettings* recording,
                                                          IRadarConfiguration* configuration) = 0;
    virtual std::unique_ptr<RadarFileRecording>
    createFileRecording(IRadarConfiguration* configuration, RadarConfigurationUtils* utils, QString base) = 0;
    virtual std::unique_ptr<RadarFileParsing>
    createFileParsing(IRadarConfiguration* configuration, RadarConfigurationUtils* utils, QString base) = 0;
    virtual std::unique_ptr<RadarPresenceSensingRecorder>
    createPresenceSensingRecorder(IRadarConfiguration* configuration, QString base) = 0;
};
