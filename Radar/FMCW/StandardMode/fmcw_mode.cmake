# Standard mode's coordinator and acquisition pipeline: opens and closes the
# board, switches between board and replay, pulls frames on a worker thread,
# feeds the calculators, charts and recordings.
set(_fmcw_mode_dir ${CMAKE_CURRENT_LIST_DIR}/source)
target_sources(SorvanRadar PRIVATE
  ${_fmcw_mode_dir}/IRadarDataProcessing.h
  ${_fmcw_mode_dir}/IRadarPlayback.h
  ${_fmcw_mode_dir}/IRadarRecordingParts.h
  ${_fmcw_mode_dir}/RadarDataProcessing.cpp
  ${_fmcw_mode_dir}/RadarDataProcessing.h
  ${_fmcw_mode_dir}/RadarRecordingLifeCycle.cpp
  ${_fmcw_mode_dir}/RadarRecordingLifeCycle.h
  ${_fmcw_mode_dir}/RadarSCoordinator.cpp
  ${_fmcw_mode_dir}/RadarSCoordinator.h
  ${_fmcw_mode_dir}/RadarS.h
  ${_fmcw_mode_dir}/RadarVirtualChannel.cpp
  ${_fmcw_mode_dir}/RadarVirtualChannel.h)
