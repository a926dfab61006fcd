# CW mode: the controller over the SDK's CW controller, the overheating
# protector's duty cycle, and the one-frame capture with its CSV export.
set(_cw_controller_dir ${CMAKE_CURRENT_LIST_DIR}/source)
radar_layer(cw_controller USES cw_config fmcw_device SOURCES
  ${_cw_controller_dir}/RadarCWController.h
  ${_cw_controller_dir}/RadarCWController.cpp
  ${_cw_controller_dir}/RadarCWOverheatingProtector.h
  ${_cw_controller_dir}/RadarCWOverheatingProtector.cpp
  ${_cw_controller_dir}/RadarCWFileLogging.h
  ${_cw_controller_dir}/RadarCWFileLogging.cpp
  ${_cw_controller_dir}/RadarCWDataProcessing.h
  ${_cw_controller_dir}/RadarCWDataProcessing.cpp)
