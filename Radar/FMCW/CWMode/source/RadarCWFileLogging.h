#pragma once
// Writes one captured CW frame as a CSV file: 37 header rows that document
// the board and the applied configuration, a column row naming the Tx and
// Rx antennas, and one row per sample with one cell per Rx antenna.
// The rows are gathered in memory and the file is saved whole when the
// export closes, so that no cut or empty file ever carries an export's name.

#include <Radar/FMCW/Common/SharedFrame.h>

#include <Core/CSVFileLogging.h>
#include <Core/CSVLoggerBuffer.h>

class RadarCWConfig;

class RadarCWFileLogging : public CSVFileLogging
{
    Q_OBJECT

public:
    // Writes the rows and saves the file (finishedLogging). A failure emits
    // errorDetected with the file and the reason, and leaves no file. A null
    // frame gives the header and column rows only.
    void writeFrame(RadarCWConfig* config, SharedFrame frame);

protected:
    // A buffer in memory; the file is written by closeDevice.
    QIODevice* openDevice(const QString& path) override;
    // Saves what writeFrame wrote completely; an export that was not
    // completed leaves no file.
    void closeDevice(QIODevice* device) override;

private:
    // From the board's DeviceInfo and the device configuration of config.
    static CSVLoggerBuffer buildRows(RadarCWConfig& config, const SharedFrame& frame);

    bool m_complete = false;
};
