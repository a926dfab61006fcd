# Replay of recordings: the playback (reading, frame tasks, pacing on a
# manual clock, damaged recordings, life cycle) and the proxy for the host.
sorvan_add_gtest(fmcw_playback_tests QT
  SOURCES fmcw_playback/TestRadarPlayback.cpp fmcw_playback/TestRadarPlaybackProxy.cpp
          fmcw_playback/TestPlaybackOfARecording.cpp
          fmcw_playback/PlaybackTestSupport.h
  LIBRARIES SorvanRadar::fmcw_playback Sorvan::HostHarness Qt5::Test radar_kit
  TIMEOUT 300)
