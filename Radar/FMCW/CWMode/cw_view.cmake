# CW mode's facade for QML; the QML module "RadarCW" is compiled in through
# radarcw_qml.qrc (listed with the plug-in's resources).
set(_cw_view_dir ${CMAKE_CURRENT_LIST_DIR}/source)
target_sources(SorvanRadar PRIVATE
  ${_cw_view_dir}/RadarCWView.h
  ${_cw_view_dir}/RadarCWView.cpp)
