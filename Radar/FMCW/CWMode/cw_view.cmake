# CW mode's facade for QML; the QML module "RadarCW" is compiled in through
# radarcw_qml.qrc.
set(_cw_view_dir ${CMAKE_CURRENT_LIST_DIR}/source)
radar_layer(cw_view USES cw_controller SOURCES
  ${_cw_view_dir}/RadarCWView.h
  ${_cw_view_dir}/RadarCWView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qml/radarcw_qml.qrc)
