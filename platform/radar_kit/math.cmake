# Signal-processing half of the radar kit: containers, linear algebra,
# transforms and the detection stages.
target_sources(radar_kit PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/src/math/error.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/math/memory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/math/vector.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/math/matrix.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/math/cube.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/math/frame.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/math/linalg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/math/window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/math/fft_plan.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/math/ppfft_stage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/math/kernels.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/math/kernels_base.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/math/kernels_avx2.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/math/kernels_avx512.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/math/range_spectrum.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/math/range_doppler_map.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/math/axis.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/math/range_angle_image.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/math/oscfar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/math/dbscan.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/math/angle_capon.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/math/presence_sensing.cpp
)

# Row kernels of the per-frame paths (built per instruction set): full
# vectoriser, fused multiply-adds, and reductions may be reordered (inputs
# are finite samples). Release builds only; Debug keeps the plain rules.
set_source_files_properties(
  ${CMAKE_CURRENT_LIST_DIR}/src/math/kernels_base.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/math/kernels_avx2.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/math/kernels_avx512.cpp
  TARGET_DIRECTORY radar_kit
  PROPERTIES COMPILE_OPTIONS
    "$<$<NOT:$<CONFIG:Debug>>:-O3;-ffp-contract=fast;-fno-math-errno;-ffinite-math-only;-fno-signed-zeros;-fno-trapping-math;-fassociative-math>")
