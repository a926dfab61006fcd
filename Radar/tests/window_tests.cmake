# The plug-in in the host's window as a user meets it: the host's controls
# under the modes, saving settings, the CW mode's board and export, charts.
sorvan_add_gtest(radar_window_tests QT
  SOURCES window/PluginWindow.h window/CwWindow.h window/TestDeviceChooser.cpp window/TestCwBoardAgreement.cpp window/TestSaveSettings.cpp window/TestCwLogData.cpp window/TestSegmentationAxis.cpp window/TestMenuBar.cpp
  LIBRARIES SorvanRadar::frame Sorvan::HostHarness Qt5::Test radar_kit)
target_include_directories(radar_window_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/window)
