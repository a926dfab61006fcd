# Tests of the CW mode's view and its QML module "RadarCW", over the
# simulated boards.
sorvan_add_gtest(cw_view_tests QT
  SOURCES cw_view/CwViewFixture.h cw_view/TestRadarCWView.cpp cw_view/TestRadarCWQml.cpp
  LIBRARIES SorvanRadar::cw_view SorvanRadar::frame Sorvan::HostHarness Qt5::Test radar_kit)
set_target_properties(cw_view_tests PROPERTIES AUTOMOC ON)
target_include_directories(cw_view_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/cw_view)
