# Doppler mode of the ZD52 board: module object, coordinator, acquisition,
# chart data, QML facade and the QML module "ZD52S", built into the plug-in
# SorvanRadar (included by Radar/CMakeLists.txt).
set(zd52s_mode_dir ${CMAKE_CURRENT_LIST_DIR}/StandardMode)
radar_layer(zd52s_mode USES zd52s_device SOURCES
  ${zd52s_mode_dir}/source/ZD52S.h
  ${zd52s_mode_dir}/source/ZD52S.cpp
  ${zd52s_mode_dir}/source/ZD52SCoordinator.h
  ${zd52s_mode_dir}/source/ZD52SCoordinator.cpp
  ${zd52s_mode_dir}/source/ZD52SDataProcessing.h
  ${zd52s_mode_dir}/source/ZD52SDataProcessing.cpp
  ${zd52s_mode_dir}/source/ZD52STimeDomainChartData.h
  ${zd52s_mode_dir}/source/ZD52STimeDomainChartData.cpp
  ${zd52s_mode_dir}/source/ZD52SView.h
  ${zd52s_mode_dir}/source/ZD52SView.cpp
  ${zd52s_mode_dir}/qml/zd52s_qml.qrc)
