# Raw-data recording of the standard mode: the two file formats, the
# recorder and the writer of the binary file, the presence-sensing log and
# the conversion of a recording to text.
set(_fmcw_recording_dir ${CMAKE_CURRENT_LIST_DIR}/source)
radar_layer(fmcw_recording USES fmcw_device SOURCES
  ${_fmcw_recording_dir}/RadarFileHeader.cpp
  ${_fmcw_recording_dir}/RadarFileHeader.h
  ${_fmcw_recording_dir}/RadarFileFrame.h
  ${_fmcw_recording_dir}/IRadarFileReader.h
  ${_fmcw_recording_dir}/IRadarFileWriter.h
  ${_fmcw_recording_dir}/RadarFileType.cpp
  ${_fmcw_recording_dir}/RadarFileType.h
  ${_fmcw_recording_dir}/RadarBinFile.cpp
  ${_fmcw_recording_dir}/RadarBinFile.h
  ${_fmcw_recording_dir}/RadarTxtFile.cpp
  ${_fmcw_recording_dir}/RadarTxtFile.h
  ${_fmcw_recording_dir}/RadarRecordingBatch.h
  ${_fmcw_recording_dir}/RadarRecorder.cpp
  ${_fmcw_recording_dir}/RadarRecorder.h
  ${_fmcw_recording_dir}/RadarPresenceSensingRecorder.cpp
  ${_fmcw_recording_dir}/RadarPresenceSensingRecorder.h
  ${_fmcw_recording_dir}/RadarBatchWriter.cpp
  ${_fmcw_recording_dir}/RadarBatchWriter.h
  ${_fmcw_recording_dir}/RadarFileRecording.cpp
  ${_fmcw_recording_dir}/RadarFileRecording.h
  ${_fmcw_recording_dir}/RadarRecordingSettingsFile.cpp
  ${_fmcw_recording_dir}/RadarRecordingSettingsFile.h
  ${_fmcw_recording_dir}/RadarFileParsing.cpp
  ${_fmcw_recording_dir}/RadarFileParsing.h)
