#pragma once
// Range spectra and chart axes through the SDK: one spectrum per Rx antenna
// of an FMCW frame, or one of the first pulse of a Doppler frame. Immutable
// once created: new settings mean a new calculator.

#include <IBroker.h>

#include <QVector>
#include <memory>
#include <utility>

#include <qdx/range_spectrum.h>

class RangeSpectrumUserSettings;

class RadarRangeSpectrumCalculator
{
public:
    using Spectrum = std::shared_ptr<const qdx_Vector_R_s>;
    using Spectra = QVector<Spectrum>;

    // Null when the SDK refuses the settings.
    static std::unique_ptr<RadarRangeSpectrumCalculator> create(IBroker& broker,
                                                                const RangeSpectrumUserSettings& settings);

    virtual ~RadarRangeSpectrumCalculator();
    virtual Spectra processData(const std::shared_ptr<const qdx_Velume_Frame_C_t>& frame);
    virtual Spectra processData(const std::shared_ptr<const qdx_Frame_R_t>& frame);
    virtual std::pair<bool, qdx_Math_Axis_Spec_s>
    calculateDistanceAxis(unsigned int fftSize, unsigned int numSamplesPerChirp, float bandwidthHz);
    // In kHz for a rate in Hz.
    virtual std::pair<bool, qdx_Math_Axis_Spec_s> calculateFrequencyAxis(int fftSize, float samplingRateHz);

    const qdx_RS_Config_t& config() const { return m_config; }

protected:
    RadarRangeSpectrumCalculator(IBroker* broker, std::shared_ptr<qdx_RS_s> handle,
                                 const qdx_RS_Config_t& config);

private:
    Spectrum processRangeSpectrumForAntenna(const std::shared_ptr<const qdx_Frame_R_t>& frame, int antenna);
    Spectrum processRangeSpectrum(const std::shared_ptr<const qdx_Velume_Frame_C_t>& frame);

    IBroker* m_broker;
    std::shared_ptr<qdx_RS_s> m_handle;
    qdx_RS_Config_t m_config;
};
