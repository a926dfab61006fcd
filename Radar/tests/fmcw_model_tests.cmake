# Tests of the FMCW configuration model.
sorvan_add_gtest(fmcw_model_tests QT
  SOURCES fmcw_model/TestMetrics.cpp fmcw_model/TestDeviceParameters.cpp fmcw_model/TestApplicationConfigs.cpp
          fmcw_model/TestDeviceConfiguration.cpp fmcw_model/TestStandardUserSettings.cpp
          fmcw_model/TestQdxParser.cpp fmcw_model/ModelTestSupport.h
  LIBRARIES SorvanRadar::fmcw_model Sorvan::HostHarness Qt5::Test radar_kit)
target_include_directories(fmcw_model_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_CURRENT_LIST_DIR}/fmcw_model)
