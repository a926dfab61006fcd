# Tests of the CW controller, the overheating protector and the one-frame
# capture with its CSV export, against the simulated boards.
sorvan_add_gtest(cw_controller_tests QT
  SOURCES cw_controller/CwControllerFixture.h cw_controller/TestRadarCWController.cpp
          cw_controller/TestRadarCWOverheatingProtector.cpp cw_controller/TestRadarCWCapture.cpp
          cw_controller/TestRadarCWCsvExport.cpp
  LIBRARIES SorvanRadar::cw_controller Sorvan::HostHarness Qt5::Test radar_kit sorvan_scratch_fs)
target_include_directories(cw_controller_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/cw_controller)
