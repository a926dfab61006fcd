# Tests of the Doppler device and configuration model (included by
# Radar/tests/CMakeLists.txt).
set(zd52s_device_test_dir ${CMAKE_CURRENT_LIST_DIR}/zd52s_device)
sorvan_add_gtest(zd52s_device_tests QT
  SOURCES ${zd52s_device_test_dir}/TestZD52SDevice.cpp
          ${zd52s_device_test_dir}/TestZD52SConfigModel.cpp
          ${zd52s_device_test_dir}/TestZD52SConfig.cpp
          ${zd52s_device_test_dir}/ZD52STestSupport.h
  LIBRARIES SorvanRadar::zd52s_device Sorvan::HostHarness Qt5::Test radar_kit sorvan_scratch_fs)
sorvan_add_gtest(zd52s_device_qml_tests QT
  SOURCES ${zd52s_device_test_dir}/TestZD52SConfigQml.cpp
  LIBRARIES SorvanRadar::zd52s_device Sorvan::HostHarness Qt5::Test radar_kit)
set_target_properties(zd52s_device_qml_tests PROPERTIES AUTOMOC ON)
