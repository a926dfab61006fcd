# CW configuration model: parameters, value tables and SDK records, the JSON
# form with its validators, the configuration manager and its files (over a
# scripted configurator and over the CW controller on a simulated board), and
# the CW user settings.
sorvan_add_gtest(radar_cw_config_tests QT
  SOURCES cw_config/CwConfigSignalsAndJson.h cw_config/TestCWParams.cpp cw_config/TestCWConfigJson.cpp
          cw_config/TestCWConfigManager.cpp cw_config/TestCWConfigOnBoard.cpp
  LIBRARIES SorvanRadar::cw_config SorvanRadar::cw_controller Sorvan::HostHarness Qt5::Test radar_kit sorvan_scratch_fs)
set_target_properties(radar_cw_config_tests PROPERTIES AUTOMOC ON)
