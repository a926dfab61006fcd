# Tests of the FMCW device, the configuration utilities and the
# configuration manager, on the radar kit's simulated boards.
sorvan_add_gtest(fmcw_device_tests QT
  SOURCES fmcw_device/TestRadarDevice.cpp fmcw_device/TestMetricLimitRules.cpp
          fmcw_device/TestRadarConfigurationUtils.cpp fmcw_device/TestRadarConfiguration.cpp
          fmcw_device/DeviceTestSupport.h
  LIBRARIES SorvanRadar::fmcw_device Sorvan::HostHarness Qt5::Test radar_kit sorvan_scratch_fs
  TIMEOUT 180)
target_include_directories(fmcw_device_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/fmcw_device)
