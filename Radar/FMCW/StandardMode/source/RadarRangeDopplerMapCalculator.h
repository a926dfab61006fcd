#pragma once
// Range-Doppler map of one antenna channel through the SDK. Made from the
// user's map settings; writes the map's range and speed axes on creation.

#include <IBroker.h>

#include <cstdint>
#include <memory>

#include <qdx/range_doppler_map.h>

class MathAxis;
class RangeDopplerUserSettings;

class RadarRangeDopplerMapCalculator
{
public:
    // Null when the SDK refuses the settings, the bandwidth is 0, an axis is
    // missing or an axis cannot be calculated.
    static std::unique_ptr<RadarRangeDopplerMapCalculator>
    create(IBroker& broker, const RangeDopplerUserSettings& settings, MathAxis* speedAxis,
           MathAxis* rangeAxis, uint64_t bandwidthHz, float pulseRepetitionTimeS, float centerFrequencyHz);

    virtual ~RadarRangeDopplerMapCalculator();
    // Map of matrix `antenna` of the frame: range FFT size / 2 rows x
    // Doppler FFT size columns; null on failure.
    virtual std::shared_ptr<const qdx_Matrix_R_s> processData(SharedFrame frame, int antenna);

    const qdx_RDM_Config_t& config() const { return m_config; }

protected:
    RadarRangeDopplerMapCalculator(IBroker* broker, std::shared_ptr<qdx_RDM_s> handle,
                                   const qdx_RDM_Config_t& config);

private:
    static std::shared_ptr<qdx_RDM_s> addSelfDestruct(IBroker* broker, qdx_RDM_s* handle);

    IBroker* m_broker;
    std::shared_ptr<qdx_RDM_s> m_handle;
    qdx_RDM_Config_t m_config;
};
