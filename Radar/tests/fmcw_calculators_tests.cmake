# Per-frame calculators of the standard mode over the real SDK facade:
# synthetic frames of known targets and frames of a simulated board.
sorvan_add_gtest(fmcw_calculators_tests QT
  SOURCES fmcw_calculators/TestRangeDopplerMapCalculator.cpp fmcw_calculators/TestPresenceSensingCalculator.cpp
          fmcw_calculators/TestSegmentationCalculator.cpp fmcw_calculators/CalculatorTestSupport.h
  LIBRARIES SorvanRadar::fmcw_calculators Sorvan::HostHarness Qt5::Test radar_kit
  TIMEOUT 180)
target_include_directories(fmcw_calculators_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/fmcw_device
                           ${CMAKE_CURRENT_LIST_DIR}/fmcw_calculators)
