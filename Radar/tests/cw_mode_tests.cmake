# CW mode's coordinator and module object: connect and its failures,
# monitors per chip, emission with the overheating protector, the reaction
# to events, and the module in the host with the board left dark at the end.
sorvan_add_gtest(cw_mode_tests QT
  SOURCES cw_mode/CwModeTestSupport.h cw_mode/TestRadarCWCoordinator.cpp cw_mode/TestRadarCWEmission.cpp
          cw_mode/TestRadarCWModule.cpp
  LIBRARIES SorvanRadar::cw_mode SorvanRadar::frame Sorvan::HostHarness Qt5::Test radar_kit)
target_include_directories(cw_mode_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/cw_mode)
