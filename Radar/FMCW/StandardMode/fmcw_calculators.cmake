# Per-frame calculators of the standard mode: presence sensing, the
# range-Doppler map and people segmentation with tracking.
set(_fmcw_calculators_dir ${CMAKE_CURRENT_LIST_DIR}/source)
radar_layer(fmcw_calculators USES fmcw_device SOURCES
  ${_fmcw_calculators_dir}/RadarPresenceSensingCalculator.cpp
  ${_fmcw_calculators_dir}/RadarPresenceSensingCalculator.h
  ${_fmcw_calculators_dir}/SharedPool.h
  ${_fmcw_calculators_dir}/RadarRangeDopplerMapCalculator.cpp
  ${_fmcw_calculators_dir}/RadarRangeDopplerMapCalculator.h
  ${_fmcw_calculators_dir}/RadarSegmentationCalculator.cpp
  ${_fmcw_calculators_dir}/RadarSegmentationCalculator.h)
