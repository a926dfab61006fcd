# Tests of the Doppler mode: chart data, and the mode run by the host's
# harness on the simulated ZD5200 board.
sorvan_add_gtest(zd52s_chart_data_tests QT
  SOURCES zd52s_mode/TestZD52STimeDomainChartData.cpp
  LIBRARIES SorvanRadar::zd52s_mode Qt5::Test radar_kit)
sorvan_add_gtest(zd52s_mode_tests QT
  SOURCES zd52s_mode/ZD52SModeFixture.h zd52s_mode/TestZD52SMode.cpp zd52s_mode/TestZD52SModeErrors.cpp
          zd52s_mode/TestZD52SModeView.cpp
  LIBRARIES SorvanRadar::zd52s_mode SorvanRadar::frame Sorvan::HostHarness Qt5::Test radar_kit
  TIMEOUT 180)
# Its own program: the counting allocators replace the process's allocators.
sorvan_add_gtest(zd52s_allocation_tests QT
  SOURCES zd52s_mode/ZD52SModeFixture.h zd52s_mode/TestZD52SModeAllocations.cpp
  LIBRARIES SorvanRadar::zd52s_mode SorvanRadar::frame Sorvan::HostHarness Qt5::Test radar_kit sorvan_allocation_counter
  TIMEOUT 180)
