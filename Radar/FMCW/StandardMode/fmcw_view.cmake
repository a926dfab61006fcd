# Standard mode's facade for QML; the QML module "RadarS" (the module view,
# its chart views and configuration panels) is compiled in through
# radars_qml.qrc (listed with the plug-in's resources).
set(_fmcw_view_dir ${CMAKE_CURRENT_LIST_DIR}/source)
target_sources(SorvanRadar PRIVATE
  ${_fmcw_view_dir}/RadarView.h
  ${_fmcw_view_dir}/RadarView.cpp)
