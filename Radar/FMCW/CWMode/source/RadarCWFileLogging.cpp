/*
 * Builds the whole export as rows of text cells and lets the base class's writer put them into a
 * memory buffer instead of a file. openDevice supplies that buffer, writeFrame fills it, and
 * closeDevice copies it to disk and deletes it. The flag m_complete links the three: it is cleared
 * on opening, set by a full write, and read on closing to decide whether a file is saved. Logging
 * must have been started before writeFrame, which does nothing without a writer.
 */
#include <Radar/FMCW/CWMode/RadarCWFileLogging.h>

#include <Radar/Common/DeviceInfo.h>
#include <Radar/Common/RadarAntennas.h>
#include <Radar/Common/RadarConstants.h>
#include <Radar/FMCW/CWMode/Config/RadarCWConfig.h>
#include <Radar/FMCW/CWMode/Config/RadarDeviceCWConfig.h>

#include <Core/CSVFile.h>
#include <Core/FileReplacement.h>

#include <QBuffer>

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>

#include <algorithm>

namespace
{
// Header lines share the row type of the samples, so each text becomes a row with a single cell.
void addCell(CSVLoggerBuffer& rows, const QString& cell)
{
    rows.append(QVector<QString>{cell});
}

// Joins the enabled transmitters into one text: numbers 1 and 2 give Tx1Tx2, and none enabled
// gives an empty prefix.
QString antennaColumnsPrefix(const RadarAntennas& tx)
{
    QString prefix;
    for (int number : tx.getEnabled())
        prefix += QStringLiteral("Tx%1").arg(number);
    return prefix;
}

void addHeader(CSVLoggerBuffer& rows, RadarCWConfig& config)
{
    const DeviceInfo& info = *config.deviceInfo();
    const RadarDeviceCWConfig& device = *config.deviceConfig();
    const RadarCWParams& params = *device.params();
    // English names whatever the user's locale, so files read the same everywhere.
    const QString now =
        QLocale::c().toString(QDateTime::currentDateTime(), QStringLiteral("ddd MMM d hh:mm:ss yyyy"));
    const RadarConstants::RadarType type = info.radarType();
    // For these two types the filter row further down reads N/A instead of being left out, so the
    // header has the same number of rows for every board.
    const bool hasAaf = type != RadarConstants::ZR4330 && type != RadarConstants::ZR4310;

    addCell(rows, QStringLiteral("# Sensor Sorvan GUI Radar"));
    addCell(rows, QStringLiteral("# Version: %1").arg(QCoreApplication::applicationVersion()));
    addCell(rows, QStringLiteral("# Date & time: %1").arg(now));
    addCell(rows, QStringLiteral("# Device Name: %1").arg(info.deviceName()));
    addCell(rows, QStringLiteral("# Base Board: %1").arg(info.deviceFirmwareName()));
    addCell(rows, QStringLiteral("# Min RF Freq: %1 [Hz]").arg(info.minRfFrequencyHz()));
    addCell(rows, QStringLiteral("# Max RF Freq: %1 [Hz]").arg(info.maxRfFrequencyHz()));
    addCell(rows, QStringLiteral("# TX Antennas: %1").arg(static_cast<unsigned>(info.numTxAntennas())));
    addCell(rows, QStringLiteral("# RX Antennas: %1").arg(static_cast<unsigned>(info.numRxAntennas())));
    addCell(rows, QString());
    addCell(rows, QStringLiteral("## Tx Parameters"));
    // Six significant digits are kept: 61051234500 Hz becomes 61.0512345 and is written as
    // 61.0512.
    addCell(rows, QStringLiteral("# Rf Center Frequency [GHz]: %1")
                      .arg(QString::number(static_cast<double>(params.rfCenterFrequency()) / 1e9, 'g', 6)));
    addCell(rows, QStringLiteral("# DAC: %1").arg(params.dac()));
    addCell(rows, QStringLiteral("# Tx Mask: %1").arg(device.txAntennas()->mask()));
    addCell(rows, QStringLiteral("# Duty Cycle [%]: %1").arg(params.dutyCycle()));
    addCell(rows, QString());
    addCell(rows, QStringLiteral("## Test Signal Generator"));
    addCell(rows, QStringLiteral("# Mode: %1").arg(params.testSignalMode()));
    // This format switches to an exponent from a million upwards: 100000 stays 100000, but 1000000
    // is written as 1e+06, so a reader of the file must accept both forms.
    addCell(rows, QStringLiteral("# Frequency [Hz]: %1")
                      .arg(QString::number(static_cast<double>(params.testSignalFrequency()), 'g', 6)));
    addCell(rows, QString());
    addCell(rows, QStringLiteral("## Rx Parameters"));
    addCell(rows, QStringLiteral("# Rx Mask: %1").arg(device.rxAntennas()->mask()));
    addCell(rows, QStringLiteral("# Num Samples: %1").arg(params.rxNumSamples()));
    addCell(rows, QStringLiteral("# Sampling Rate [Hz]: %1").arg(params.samplingRate()));
    addCell(rows, QString());
    addCell(rows, QStringLiteral("## Baseband Parameters"));
    addCell(rows,
            QStringLiteral("# Gain of the High Pass Filter: +%1 [dB]").arg(params.basebandGainHighPass()));
    addCell(rows, QStringLiteral("# Cutoff frequency of the High Pass Filter: %1 [kHz]")
                      .arg(params.basebandHpCutoffFreq()));
    addCell(rows,
            QStringLiteral("# Gain of the Bandpass amplifier: +%1 [dB]").arg(params.basebandGainAmplifier()));
    addCell(rows, QStringLiteral("# Cutoff frequency of the of the Anti-Alias Filter: ") +
                      (hasAaf ? QStringLiteral("%1 [kHz]").arg(params.basebandAafCutoffFreq())
                              : QStringLiteral("N/A")));
    addCell(rows, QString());
    addCell(rows, QStringLiteral("## ADC Parameters"));
    addCell(rows, QStringLiteral("# Sampling time: %1 [ns]").arg(params.adcSamplingTime()));
    addCell(rows, QStringLiteral("# Num of Conversions: %1").arg(params.adcNumOfConversions()));
    addCell(rows, QStringLiteral("# Oversampling Factor: %1").arg(params.adcOversamplingFactor()));
    addCell(rows, QStringLiteral("# Double MSB time: %1")
                      .arg(params.adcDoubleMSB() ? QStringLiteral("TRUE") : QStringLiteral("FALSE")));
    // This blank row is the 37th, which puts the column names in row 38 and the first sample in
    // row 39; adding a header row shifts both.
    addCell(rows, QString());
}

// Names one column per enabled receiver: with transmitter 1 and receivers 1 and 3 the cells are
// Tx1Rx1 and Tx1Rx3.
void addColumns(CSVLoggerBuffer& rows, const RadarDeviceCWConfig& device)
{
    const QString prefix = antennaColumnsPrefix(*device.txAntennas());
    QVector<QString> columns;
    for (int rx : device.rxAntennas()->getEnabled())
        columns.append(QStringLiteral("%1Rx%2").arg(prefix).arg(rx));
    rows.append(columns);
}

// The frame's own dimensions bound the walk, whatever the configuration says.
void addSamples(CSVLoggerBuffer& rows, const qdx_Frame_R_t& frame)
{
    // Must come before the first matrix is read for its dimensions; such a frame adds no sample
    // rows.
    if (frame.num_rx == 0 || !frame.mat)
        return;
    // The smallest dimensions over all matrices are used, so each row can take a cell from every
    // one of them: with 128 and 64 columns, 64 samples per chirp are written.
    uint32_t chirps = frame.mat[0].rows;
    uint32_t samples = frame.mat[0].cols;
    for (uint8_t m = 1; m < frame.num_rx; ++m)
    {
        chirps = std::min(chirps, frame.mat[m].rows);
        samples = std::min(samples, frame.mat[m].cols);
    }
    rows.reserve(rows.size() + static_cast<int>(chirps * samples));
    // Chirps follow one another without a separator: 2 chirps of 64 samples give 128 rows, the
    // second chirp starting at the 65th.
    for (uint32_t chirp = 0; chirp < chirps; ++chirp)
    {
        for (uint32_t sample = 0; sample < samples; ++sample)
        {
            QVector<QString> row;
            row.reserve(frame.num_rx);
            for (uint8_t m = 0; m < frame.num_rx; ++m)
            {
                const qdx_Matrix_R_s& matrix = frame.mat[m];
                // Rows lie stride elements apart, which may be more than the number of columns:
                // with a stride of 128, sample 5 of chirp 1 is element 133. The cast makes the
                // multiplication run in size_t.
                const float value = matrix.data[static_cast<size_t>(chirp) * matrix.stride + sample];
                // Fixed notation with a decimal point in any locale: 0.5 is written as 0.500000,
                // and magnitudes below 0.0000005 come out as zero.
                row.append(QString::number(static_cast<double>(value), 'f', 6));
            }
            rows.append(row);
        }
    }
}
} // namespace

CSVLoggerBuffer RadarCWFileLogging::buildRows(RadarCWConfig& config, const SharedFrame& frame)
{
    CSVLoggerBuffer rows;
    addHeader(rows, config);
    // The names come from the configuration but the cells from the frame, so they match only if
    // the frame was captured with this same configuration.
    addColumns(rows, *config.deviceConfig());
    if (frame)
        addSamples(rows, *frame);
    return rows;
}

void RadarCWFileLogging::writeFrame(RadarCWConfig* config, SharedFrame frame)
{
    if (!config || !writer())
        return;
    const CSVLoggerBuffer rows = buildRows(*config, frame);
    // Set before the export is ended, because closeDevice reads it to decide whether to save.
    m_complete = writer()->writeLines(rows);
    if (!m_complete)
    {
        // The reason is read from the device before logging is stopped, as closeDevice deletes the
        // device.
        emit errorDetected(QStringLiteral("Cannot write header data to csv file!"),
                           FileReplacement::describeFailure(filePath(), device()->errorString()));
        stopLogging();
    }
    collectingStopped();
}

QIODevice* RadarCWFileLogging::openDevice(const QString& /*path*/)
{
    // Cleared for each export, so that the success of an earlier one cannot make a cut one count
    // as complete.
    m_complete = false;
    // Has no parent; closeDevice deletes it.
    auto* buffer = new QBuffer();
    buffer->open(QIODevice::WriteOnly);
    return buffer;
}

void RadarCWFileLogging::closeDevice(QIODevice* device)
{
    if (!device)
        return;
    // Closing flushes the writer's stream into the buffer first.
    device->close();
    auto* buffer = qobject_cast<QBuffer*>(device);
    if (buffer && m_complete)
    {
        // Cleared before saving, so one completed write is saved once.
        m_complete = false;
        // Every export has a new name, so no later save over this one would
        // remove what a killed export left.
        FileReplacement::removeLeftoversOfKind(filePath());
        // An empty reason means success. Otherwise the error signal reaches the caller's handler,
        // and RadarCWDataProcessing then does not announce the file.
        const QString reason = FileReplacement::replace(filePath(), buffer->data());
        if (!reason.isEmpty())
            emit errorDetected(QStringLiteral("Cannot write header data to csv file!"),
                               FileReplacement::describeFailure(filePath(), reason));
    }
    delete device;
}
