# Standard mode's facade for QML; the QML module "RadarS" (the module view,
# its chart views and configuration panels) is compiled in through
# radars_qml.qrc.
set(_fmcw_view_dir ${CMAKE_CURRENT_LIST_DIR}/source)
radar_layer(fmcw_view USES fmcw_device SOURCES
  ${_fmcw_view_dir}/RadarView.h
  ${_fmcw_view_dir}/RadarView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qml/radars_qml.qrc)
