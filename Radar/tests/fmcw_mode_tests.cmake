# Standard mode's module object, coordinator and acquisition pipeline, in the
# host on simulated boards: connect and unplug, every application's charts,
# apply and revert, the event table, recordings through the pipeline.
sorvan_add_gtest(fmcw_mode_tests QT
  SOURCES fmcw_mode/StandardModeHost.h fmcw_mode/TestStandardModeInHost.cpp fmcw_mode/TestStandardModeRecording.cpp
          fmcw_mode/TestStandardModeEvents.cpp fmcw_mode/TestTxAntennaToggles.cpp
          fmcw_mode/TestStandardModeReplayHook.cpp fmcw_mode/TestStandardModeReplay.cpp
          fmcw_mode/TestVirtualChannel.cpp fmcw_mode/TestRecordingLifeCycle.cpp
  LIBRARIES SorvanRadar::fmcw_mode SorvanRadar::frame Sorvan::HostHarness Qt5::Test radar_kit)
target_include_directories(fmcw_mode_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/fmcw_mode)
