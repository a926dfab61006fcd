# Standard-mode chart data and the painted chart items.
sorvan_add_gtest(fmcw_chart_data_tests QT
  SOURCES fmcw_charts/TestPresenceSensingChartData.cpp fmcw_charts/TestRangeDopplerChartData.cpp
          fmcw_charts/ChartsTestPrinting.h
  LIBRARIES SorvanRadar::fmcw_charts Qt5::Test radar_kit)
sorvan_add_gtest(fmcw_chart_items_tests QT
  SOURCES fmcw_charts/TestChartItems.cpp
  LIBRARIES SorvanRadar::fmcw_charts Qt5::Test radar_kit)
