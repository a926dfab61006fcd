# Doppler device and configuration model of the ZD52 standard mode, built
# into the plug-in SorvanRadar (included by Radar/CMakeLists.txt).
set(zd52s_device_dir ${CMAKE_CURRENT_LIST_DIR}/StandardMode)
radar_layer(zd52s_device USES services SOURCES
  ${zd52s_device_dir}/source/IZD52SController.h
  ${zd52s_device_dir}/source/IZD52SDataProvider.h
  ${zd52s_device_dir}/source/ZD52SDevice.h
  ${zd52s_device_dir}/source/ZD52SDevice.cpp
  ${zd52s_device_dir}/Config/source/ZD52SConfig.h
  ${zd52s_device_dir}/Config/source/ZD52SConfig.cpp
  ${zd52s_device_dir}/Config/source/ZD52SDeviceConfig.h
  ${zd52s_device_dir}/Config/source/ZD52SDeviceConfig.cpp
  ${zd52s_device_dir}/Config/source/ZD52SFileTypes.h
  ${zd52s_device_dir}/Config/source/ZD52SFrameParams.h
  ${zd52s_device_dir}/Config/source/ZD52SFrameParams.cpp
  ${zd52s_device_dir}/Config/source/ZD52SLimits.h
  ${zd52s_device_dir}/Config/source/ZD52SLimits.cpp
  ${zd52s_device_dir}/Config/source/ZD52SPropertyTypes.h
  ${zd52s_device_dir}/Config/source/ZD52SPropertyTypes.cpp
  ${zd52s_device_dir}/Config/source/ZD52SPulseConfigParams.h
  ${zd52s_device_dir}/Config/source/ZD52SPulseConfigParams.cpp
  ${zd52s_device_dir}/Config/source/ZD52SUserSettings.h
  ${zd52s_device_dir}/Config/source/ZD52SUserSettings.cpp)
