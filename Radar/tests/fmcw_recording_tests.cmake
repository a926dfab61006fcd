# Raw-data recording: file formats, recorder and writer, presence-sensing
# log, conversion to text, and the recording output panel.
sorvan_add_gtest(fmcw_recording_format_tests QT
  SOURCES fmcw_recording/TestRecordingFormats.cpp fmcw_recording/RecordingTestSupport.h
  LIBRARIES SorvanRadar::fmcw_recording Qt5::Test)
sorvan_add_gtest(fmcw_recording_pipeline_tests QT
  SOURCES fmcw_recording/TestRadarRecorder.cpp fmcw_recording/TestFileRecording.cpp
          fmcw_recording/TestFileParsing.cpp fmcw_recording/TestRecordingSettingsFile.cpp
          fmcw_recording/RecordingTestSupport.h
          fmcw_recording/FakeRadarConfiguration.h
  LIBRARIES SorvanRadar::fmcw_recording Qt5::Test sorvan_scratch_fs)
sorvan_add_gtest(fmcw_recording_qml_tests QT
  SOURCES fmcw_recording/TestRecordingOutputQml.cpp
  LIBRARIES SorvanRadar::fmcw_recording Sorvan::HostHarness Qt5::Test radar_kit)
