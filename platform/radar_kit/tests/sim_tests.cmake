# Tests of the simulated boards.
sorvan_add_gtest(radar_kit_sim_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/sim/board_list_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sim/fmcw_config_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sim/fmcw_frames_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sim/injection_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sim/cw_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sim/doppler_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sim/scene_test.cpp
  LIBRARIES radar_kit Threads::Threads
  TIMEOUT 60)
