#pragma once
// The header record that opens every raw-data recording, in both the binary
// and the text format: 22 fields of 32 bits, in file order. The members carry
// the keys of the text format.

#include <cstdint>

struct RadarFileHeader
{
    static constexpr uint32_t kMagic = 0x51445242u; // "QDRB", first letter in the most significant byte
    static constexpr uint32_t kHeaderSize = 88u;
    static constexpr unsigned kFieldCount = 22u;

    uint32_t Magic = 0;
    float Version = 0.0f;
    uint32_t Header_Size = kHeaderSize;
    uint32_t Num_Tx_Antennas = 0;
    uint32_t Num_Rx_Antennas = 0;
    uint32_t Mask_Tx_Antennas = 0;
    uint32_t Mask_Rx_Antennas = 0;
    uint32_t Are_Rx_Antennas_Interleaved = 0;
    int32_t Modulation_Type_Enum = 0;
    int32_t Chirp_Shape_Enum = 0;
    float Lower_RF_Frequency_kHz = 0.0f;
    float Upper_RF_Frequency_kHz = 0.0f;
    float Sampling_Frequency_kHz = 0.0f;
    uint32_t ADC_Resolution_Bits = 0;
    uint32_t Are_ADC_Samples_Normalized = 0;
    int32_t Data_Format_Enum = 0;
    uint32_t Chirps_per_Frame = 0;
    uint32_t Samples_per_Chirp = 0;
    uint32_t Samples_per_Frame = 0;
    float Chirp_Time_sec = 0.0f;
    float Pulse_Repetition_Time_sec = 0.0f;
    float Frame_Period_sec = 0.0f;
};

// The bytes of one frame record of a binary recording: its frame number and
// its samples, four bytes each.
constexpr uint64_t radarFileRecordBytes(uint64_t samplesPerFrame)
{
    return 4u + 4u * samplesPerFrame;
}

// The bytes after the header of a binary recording of fileSize bytes; 0 for
// a file no longer than its header (or none, size -1).
constexpr uint64_t radarFileDataBytes(int64_t fileSize)
{
    return fileSize > int64_t{RadarFileHeader::kHeaderSize}
               ? uint64_t(fileSize) - RadarFileHeader::kHeaderSize
               : 0;
}

// Enabled antennas of a recorded mask: the set bits among its low four bits.
uint32_t radarFileEnabledAntennas(uint32_t mask);

// The samples of one frame as readers size it, from the geometry (chirps,
// samples and both masks) rather than the stored Samples_per_Frame. False
// when the product is 0 or a frame record (4 + 4 x samples bytes) would not
// fit into 64 bits, as only a corrupted header gives.
bool radarFileSamplesPerFrame(const RadarFileHeader& header, uint64_t& samplesPerFrame);
