# Standard mode's sub-module, coordinator and acquisition pipeline: builds the
# mode's objects, opens and closes the board, switches between board and
# replay, pulls frames on a worker thread, feeds the calculators, charts and
# recordings.
set(_fmcw_mode_dir ${CMAKE_CURRENT_LIST_DIR}/source)
radar_layer(fmcw_mode USES fmcw_recording fmcw_calculators fmcw_charts fmcw_view fmcw_playback SOURCES
  ${_fmcw_mode_dir}/RadarDataProcessing.cpp
  ${_fmcw_mode_dir}/RadarDataProcessing.h
  ${_fmcw_mode_dir}/RadarRecordingLifeCycle.cpp
  ${_fmcw_mode_dir}/RadarRecordingLifeCycle.h
  ${_fmcw_mode_dir}/RadarSCoordinator.cpp
  ${_fmcw_mode_dir}/RadarSCoordinator.h
  ${_fmcw_mode_dir}/RadarS.h
  ${_fmcw_mode_dir}/RadarS.cpp
  ${_fmcw_mode_dir}/RadarVirtualChannel.cpp
  ${_fmcw_mode_dir}/RadarVirtualChannel.h)
