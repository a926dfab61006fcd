# Simulated boards of the radar kit: device API, the simulated world and its
# test control (qdx/sim.h).
find_package(nlohmann_json 3 REQUIRED)

target_sources(radar_kit PRIVATE
  src/sim/api_cw.cpp
  src/sim/api_device.cpp
  src/sim/api_doppler.cpp
  src/sim/api_fmcw.cpp
  src/sim/api_sim.cpp
  src/sim/fmcw_render.cpp
  src/sim/board.cpp
  src/sim/chip.cpp
  src/sim/cw_model.cpp
  src/sim/doppler_model.cpp
  src/sim/fmcw_model.cpp
  src/sim/injection.cpp
  src/sim/scene.cpp
  src/sim/sim_clock.cpp
  src/sim/world.cpp)
target_link_libraries(radar_kit PRIVATE nlohmann_json::nlohmann_json)
