#pragma once
// Small helpers shared by the recording tests: files as bytes, a header with
// the values of a typical recording, frames as a board delivers them.

#include <Radar/FMCW/StandardMode/RadarFileHeader.h>

#include <IBroker.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTest>

#include <cstdint>
#include <memory>

#include <qdx/frame.h>

namespace recording_test
{
inline QByteArray readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

inline bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Waits, processing events, until condition holds; false after the timeout.
template <typename Condition> bool waitUntil(Condition condition, int timeoutMs = 30000)
{
    return QTest::qWaitFor(condition, timeoutMs);
}

inline QByteArray fromHex(const char* hex)
{
    return QByteArray::fromHex(QByteArray(hex));
}

// One Tx and the Rx antennas 1 and 3 of three, 2 chirps of 1 sample: 4
// samples per frame.
inline RadarFileHeader smallHeader()
{
    RadarFileHeader h;
    h.Magic = RadarFileHeader::kMagic;
    h.Version = 1.0f;
    h.Num_Tx_Antennas = 1;
    h.Num_Rx_Antennas = 3;
    h.Mask_Tx_Antennas = 1;
    h.Mask_Rx_Antennas = 5;
    h.Are_Rx_Antennas_Interleaved = 1;
    h.Modulation_Type_Enum = 1;
    h.Chirp_Shape_Enum = 0;
    h.Lower_RF_Frequency_kHz = 60000000.0f;
    h.Upper_RF_Frequency_kHz = 61000000.0f;
    h.Sampling_Frequency_kHz = 1000.0f;
    h.ADC_Resolution_Bits = 12;
    h.Are_ADC_Samples_Normalized = 1;
    h.Data_Format_Enum = 0;
    h.Chirps_per_Frame = 2;
    h.Samples_per_Chirp = 1;
    h.Samples_per_Frame = 4;
    h.Chirp_Time_sec = 0.000064f;
    h.Pulse_Repetition_Time_sec = 0.0001f;
    h.Frame_Period_sec = 0.1f;
    return h;
}

// The bytes of smallHeader() in the binary format, written out by hand.
inline QByteArray smallHeaderBytes()
{
    return fromHex("51445242"
                   "3f800000"
                   "00000058"
                   "00000001"
                   "00000003"
                   "00000001"
                   "00000005"
                   "00000001"
                   "00000001"
                   "00000000"
                   "4c64e1c0"
                   "4c68b250"
                   "447a0000"
                   "0000000c"
                   "00000001"
                   "00000000"
                   "00000002"
                   "00000001"
                   "00000004"
                   "388637bd"
                   "38d1b717"
                   "3dcccccd");
}

// The value a sample (matrix m, chirp c, sample s) of frame f gets, exact in
// single precision and distinct for every position.
inline float sampleValue(int f, unsigned m, unsigned c, unsigned s)
{
    return static_cast<float>(f) + static_cast<float>(m) * 0.25f + static_cast<float>(c) * 0.0625f +
           static_cast<float>(s) / 1024.0f;
}

// A frame as the board delivers it: `matrices` matrices of chirps x samples
// with a row stride wider than a row, filled with sampleValue.
inline SharedFrame makeFrame(int f, uint8_t matrices, uint32_t chirps, uint32_t samples)
{
    const uint32_t stride = samples + 3;
    struct Storage
    {
        qdx_Frame_R_t frame{};
        std::vector<qdx_Matrix_R_s> matrices;
        std::vector<float> data;
    };
    auto storage = std::make_shared<Storage>();
    storage->matrices.resize(matrices);
    storage->data.assign(size_t{matrices} * chirps * stride, -100.0f);
    for (unsigned m = 0; m < matrices; ++m)
    {
        qdx_Matrix_R_s& matrix = storage->matrices[m];
        matrix.data = storage->data.data() + size_t{m} * chirps * stride;
        matrix.rows = chirps;
        matrix.cols = samples;
        matrix.stride = stride;
        matrix.owns = 0;
        for (unsigned c = 0; c < chirps; ++c)
            for (unsigned s = 0; s < samples; ++s)
                matrix.data[c * stride + s] = sampleValue(f, m, c, s);
    }
    storage->frame.num_rx = matrices;
    storage->frame.mat = matrices ? storage->matrices.data() : nullptr;
    return SharedFrame(storage, &storage->frame);
}
} // namespace recording_test
