# CW mode's module object and coordinator: builds the mode's objects, opens
# and closes the board, controls the emission with its overheating protector.
set(_cw_mode_dir ${CMAKE_CURRENT_LIST_DIR}/source)
radar_layer(cw_mode USES cw_view SOURCES
  ${_cw_mode_dir}/RadarCW.h
  ${_cw_mode_dir}/RadarCW.cpp
  ${_cw_mode_dir}/RadarCWCoordinator.h
  ${_cw_mode_dir}/RadarCWCoordinator.cpp)
