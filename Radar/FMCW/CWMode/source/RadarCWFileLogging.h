#pragma once
// Writes one captured CW frame as a CSV file: 37 header rows that document
// the board and the applied configuration, a column row naming the Tx and
// Rx antennas, and one row per sample with one cell per Rx antenna.

#include "SharedFrame.h"

#include <Core/CSVFileLogging.h>
#include <Core/CSVLoggerBuffer.h>

class RadarCWConfig;

class RadarCWFileLogging : public CSVFileLogging
{
    Q_OBJECT

public:
    // Writes the rows to the file that startLogging opened, then closes it
    // (finishedLogging). A write failure emits errorDetected. A null frame
    // gives the header and column rows only.
    void writeFrame(RadarCWConfig* config, SharedFrame frame);

private:
    // From the board's DeviceInfo and the device configuration of config.
    static CSVLoggerBuffer buildRows(RadarCWConfig& config, const SharedFrame& frame);
};
