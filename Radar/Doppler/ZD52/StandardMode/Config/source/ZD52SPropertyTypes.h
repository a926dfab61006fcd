#pragma once
// Registers the integer type names that the Doppler settings objects use as
// property types, so that QML and QObject::property can read and write them.
// Safe to call any number of times from the GUI thread.
void registerZD52SPropertyTypes();
