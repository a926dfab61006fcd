# CW configuration model: parameters and limits, the value tables to the SDK's
# codes, the configuration manager with its files and the CW user settings.
set(_cw_config_dir ${CMAKE_CURRENT_LIST_DIR})
radar_layer(cw_config USES services SOURCES
  ${_cw_config_dir}/Config/source/RadarCWValueTables.cpp
  ${_cw_config_dir}/Config/source/RadarCWValueTables.h
  ${_cw_config_dir}/Config/source/RadarCWParams.cpp
  ${_cw_config_dir}/Config/source/RadarCWParams.h
  ${_cw_config_dir}/Config/source/RadarCWParamsLimits.cpp
  ${_cw_config_dir}/Config/source/RadarCWParamsLimits.h
  ${_cw_config_dir}/Config/source/RadarDeviceCWConfig.cpp
  ${_cw_config_dir}/Config/source/RadarDeviceCWConfig.h
  ${_cw_config_dir}/Config/source/RadarCWUserSettings.cpp
  ${_cw_config_dir}/Config/source/RadarCWUserSettings.h
  ${_cw_config_dir}/Config/source/RadarCWConfig.cpp
  ${_cw_config_dir}/Config/source/RadarCWConfig.h
  ${_cw_config_dir}/Config/source/IRadarCWConfigurator.h)
