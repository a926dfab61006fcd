# Tests of the standard mode's view and its QML module "RadarS", over the
# simulated boards.
sorvan_add_gtest(fmcw_view_tests QT
  SOURCES fmcw_view/ViewFixture.h fmcw_view/QmlFixture.h fmcw_view/TestRadarView.cpp fmcw_view/TestRadarSQml.cpp
          fmcw_view/TestRadarSPanels.cpp fmcw_view/TestRadarSLive.cpp
  LIBRARIES SorvanRadar::fmcw_view SorvanRadar::frame Sorvan::HostHarness Qt5::Test radar_kit
  TIMEOUT 300)
set_target_properties(fmcw_view_tests PROPERTIES AUTOMOC ON)
target_include_directories(fmcw_view_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/fmcw_view)
