# Replay of recordings in the standard mode: the playback with its reader
# thread and frame tasks, its pacing, and the proxy the host is given.
set(_fmcw_playback_dir ${CMAKE_CURRENT_LIST_DIR}/source)
radar_layer(fmcw_playback USES fmcw_recording SOURCES
  ${_fmcw_playback_dir}/RadarPlaybackClock.cpp
  ${_fmcw_playback_dir}/RadarPlaybackClock.h
  ${_fmcw_playback_dir}/RadarPlaybackSchedule.cpp
  ${_fmcw_playback_dir}/RadarPlaybackSchedule.h
  ${_fmcw_playback_dir}/RadarPlayback.cpp
  ${_fmcw_playback_dir}/RadarPlaybackTask.cpp
  ${_fmcw_playback_dir}/RadarPlayback.h
  ${_fmcw_playback_dir}/RadarPlaybackProxy.cpp
  ${_fmcw_playback_dir}/RadarPlaybackProxy.h
  ${_fmcw_playback_dir}/RadarReplayChecks.cpp
  ${_fmcw_playback_dir}/RadarReplayChecks.h)
