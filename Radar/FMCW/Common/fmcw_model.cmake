# FMCW configuration model: metrics and limits, device parameters,
# application settings, the device configuration, the standard mode's user
# settings and the text-to-SDK enum parsers.
set(_fmcw_model_dir ${CMAKE_CURRENT_LIST_DIR})
set(_fmcw_model_parser_dir ${CMAKE_CURRENT_LIST_DIR}/../../../sdk/public/QdxParser)
radar_layer(fmcw_model USES services SOURCES
  ${_fmcw_model_dir}/Config/source/Metrics.cpp
  ${_fmcw_model_dir}/Config/source/Metrics.h
  ${_fmcw_model_dir}/Config/source/MetricsLimits.cpp
  ${_fmcw_model_dir}/Config/source/MetricsLimits.h
  ${_fmcw_model_dir}/Config/source/MetricRounding.h
  ${_fmcw_model_dir}/Config/source/ConfigValidators.h
  ${_fmcw_model_dir}/Config/source/RadarDeviceParameters.cpp
  ${_fmcw_model_dir}/Config/source/RadarDeviceParameters.h
  ${_fmcw_model_dir}/Config/source/PresenceSensingConfig.cpp
  ${_fmcw_model_dir}/Config/source/PresenceSensingConfig.h
  ${_fmcw_model_dir}/Config/source/SegmentationConfiguration.cpp
  ${_fmcw_model_dir}/Config/source/SegmentationConfiguration.h
  ${_fmcw_model_dir}/Config/source/RadarDeviceConfiguration.cpp
  ${_fmcw_model_dir}/Config/source/RadarDeviceConfiguration.h
  ${_fmcw_model_dir}/Config/source/RangeDopplerUserSettings.cpp
  ${_fmcw_model_dir}/Config/source/RangeDopplerUserSettings.h
  ${_fmcw_model_dir}/Config/source/RadarRecordingUserSettings.cpp
  ${_fmcw_model_dir}/Config/source/RadarRecordingUserSettings.h
  ${_fmcw_model_dir}/Config/source/RadarPlaybackUserSettings.cpp
  ${_fmcw_model_dir}/Config/source/RadarPlaybackUserSettings.h
  ${_fmcw_model_dir}/Config/source/RadarUserSettings.cpp
  ${_fmcw_model_dir}/Config/source/RadarUserSettings.h
  ${_fmcw_model_dir}/source/IRecalcConfigurationHandler.h
  ${_fmcw_model_parser_dir}/QdxParser.h)
