# Chart data of the standard mode (presence ring, range-Doppler image) and
# the painted chart items (range-Doppler pixmap, polar segmentation view).
set(_fmcw_charts_dir ${CMAKE_CURRENT_LIST_DIR}/source)
radar_layer(fmcw_charts USES fmcw_calculators SOURCES
  ${_fmcw_charts_dir}/RadarPresenceSensingChartData.cpp
  ${_fmcw_charts_dir}/RadarPresenceSensingChartData.h
  ${_fmcw_charts_dir}/IRangeDopplerChartData.h
  ${_fmcw_charts_dir}/RadarRangeDopplerChartData.cpp
  ${_fmcw_charts_dir}/RadarRangeDopplerChartData.h
  ${_fmcw_charts_dir}/RadarImageBlur.cpp
  ${_fmcw_charts_dir}/RadarImageBlur.h
  ${_fmcw_charts_dir}/RadarImageResample.cpp
  ${_fmcw_charts_dir}/RadarImageResample.h
  ${_fmcw_charts_dir}/PixmapImage.cpp
  ${_fmcw_charts_dir}/PixmapImage.h
  ${_fmcw_charts_dir}/PolarChart.cpp
  ${_fmcw_charts_dir}/PolarChart.h)
# The blur's and the resampling's loops are plain sums over contiguous bytes; vectorised only
# at -O3's cost model (GCC's -O2 keeps loops of unknown length scalar).
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  set_source_files_properties(${_fmcw_charts_dir}/RadarImageBlur.cpp ${_fmcw_charts_dir}/RadarImageResample.cpp
                              PROPERTIES COMPILE_OPTIONS
                              "$<$<NOT:$<CONFIG:Debug>>:-O3>")
endif()
