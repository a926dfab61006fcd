# FMCW device, configuration utilities, configuration manager and the
# embedded default configurations (one resource bundle per chip).
set(_fmcw_device_dir ${CMAKE_CURRENT_LIST_DIR})
radar_layer(fmcw_device USES fmcw_model SOURCES
  ${_fmcw_device_dir}/source/SharedFrame.h
  ${_fmcw_device_dir}/source/IRadarConfigurator.h
  ${_fmcw_device_dir}/source/IRadarDataProvider.h
  ${_fmcw_device_dir}/source/IRadarPlayback.h
  ${_fmcw_device_dir}/source/MetricLimitRules.cpp
  ${_fmcw_device_dir}/source/MetricLimitRules.h
  ${_fmcw_device_dir}/source/RadarFramePool.cpp
  ${_fmcw_device_dir}/source/RadarFramePool.h
  ${_fmcw_device_dir}/source/RadarConfigurationUtils.cpp
  ${_fmcw_device_dir}/source/RadarConfigurationUtils.h
  ${_fmcw_device_dir}/source/RadarDevice.cpp
  ${_fmcw_device_dir}/source/RadarDevice.h
  ${_fmcw_device_dir}/source/FmcwConfigResources.cpp
  ${_fmcw_device_dir}/source/FmcwConfigResources.h
  ${_fmcw_device_dir}/Config/source/IRadarConfiguration.h
  ${_fmcw_device_dir}/Config/source/RadarConfiguration.cpp
  ${_fmcw_device_dir}/Config/source/RadarConfiguration.h
  ${_fmcw_device_dir}/Config/json/config/fmcw_config_zr4310.qrc
  ${_fmcw_device_dir}/Config/json/config/fmcw_config_zr4311p.qrc
  ${_fmcw_device_dir}/Config/json/config/fmcw_config_zr4330.qrc)
