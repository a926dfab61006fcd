/*
 * Produces range-Doppler matrices by running an SDK handle over one antenna's data at a time. The
 * create function obtains that handle and fills both axes, handing out an object only if every
 * step succeeded; processData then reuses the handle and the configuration stored with it. The
 * broker is kept as a plain pointer, both in the object and in the handle's deleter, so it must
 * outlive the object and every copy of the handle.
 */
#include <Radar/FMCW/StandardMode/RadarRangeDopplerMapCalculator.h>

#include <Radar/Common/Config/MathAxis.h>
#include <Radar/FMCW/Common/Config/RangeDopplerUserSettings.h>

#include <Qdx.h>

#include <QDebug>

std::unique_ptr<RadarRangeDopplerMapCalculator>
RadarRangeDopplerMapCalculator::create(IBroker& broker, const RangeDopplerUserSettings& settings,
                                       MathAxis* speedAxis, MathAxis* rangeAxis, uint64_t bandwidthHz,
                                       float pulseRepetitionTimeS, float centerFrequencyHz)
{
    Qdx* sdk = broker.sdk();
    if (!sdk)
    {
        qCritical() << "Cannot create Range Doppler Map handle:"
                    << "no SDK facade";
        return nullptr;
    }
    qdx_RDM_Config_t config{};
    // The same copy goes to the SDK and into the object, so the output size computed in
    // processData matches the handle.
    settings.copyTo(config);

    std::shared_ptr<qdx_RDM_s> handle;
    const auto created = sdk->createRangeDopplerMap(config);
    if (!created.ok())
        qCritical() << "Cannot create Range Doppler Map handle:" << created.error;
    else if (created.value)
        handle = addSelfDestruct(&broker, created.value);
    // The shared handle releases what was made on every early return.
    if (!handle || bandwidthHz == 0 || !speedAxis || !rangeAxis)
        return nullptr;

    // The range axis is filled before the speed axis is calculated, so a null result can leave
    // rangeAxis already changed.
    const auto range = sdk->rangeAxis(1.0f, settings.rangeFft()->size(),
                                      settings.rangeFft()->window()->size(), static_cast<float>(bandwidthHz));
    if (!range.ok())
    {
        qCritical() << "Cannot calculate Range Axis for Doppler Map:" << range.error;
        return nullptr;
    }
    rangeAxis->copyFrom(&range.value);

    const auto speed =
        sdk->speedAxis(1.0f, settings.dopplerFft()->size(), centerFrequencyHz, pulseRepetitionTimeS);
    if (!speed.ok())
    {
        qCritical() << "Cannot calculate Speed Axis for Doppler Map:" << speed.error;
        return nullptr;
    }
    speedAxis->copyFrom(&speed.value);

    // The constructor is protected, which std::make_unique could not reach.
    return std::unique_ptr<RadarRangeDopplerMapCalculator>(
        new RadarRangeDopplerMapCalculator(&broker, std::move(handle), config));
}

std::shared_ptr<qdx_RDM_s> RadarRangeDopplerMapCalculator::addSelfDestruct(IBroker* broker, qdx_RDM_s* handle)
{
    return std::shared_ptr<qdx_RDM_s>(
        handle,
        [broker](qdx_RDM_s* owned)
        {
            // A deleter cannot return a failure, so a refused release is only logged.
            if (const QdxError error = broker->sdk()->destroyRangeDopplerMap(owned))
                qCritical() << "Cannot destroy Range Doppler Map handle:" << error;
        });
}

RadarRangeDopplerMapCalculator::RadarRangeDopplerMapCalculator(IBroker* broker,
                                                               std::shared_ptr<qdx_RDM_s> handle,
                                                               const qdx_RDM_Config_t& config)
    : m_broker(broker), m_handle(std::move(handle)), m_config(config)
{
}

RadarRangeDopplerMapCalculator::~RadarRangeDopplerMapCalculator() = default;

std::shared_ptr<const qdx_Matrix_R_s> RadarRangeDopplerMapCalculator::processData(SharedFrame frame,
                                                                                  int antenna)
{
    if (!m_handle)
    {
        qCritical() << "Cannot calculate Range Doppler Map. Cannot get Range Doppler Map handle";
        return nullptr;
    }
    // The order matters: frame, then its matrix array, then the index range, and only then the
    // element's data. With num_rx 3, antennas 0 to 2 pass and 3 is refused before the array is
    // indexed.
    if (!frame || !frame->mat || antenna < 0 || antenna >= frame->num_rx || !frame->mat[antenna].data)
    {
        qCritical() << "Cannot calculate Range Doppler Map. Cannot get input data. Data is NULL";
        return nullptr;
    }
    const auto input = m_broker->antennaMatrix(frame, static_cast<unsigned int>(antenna));
    if (!input)
        return nullptr;
    // A range FFT of 256 and a Doppler FFT of 64 give 128 rows and 64 columns.
    const auto output =
        m_broker->createMatrix(m_config.range_fft_config.fft_size / 2, m_config.doppler_fft_config.fft_size);
    if (!output)
        return nullptr;
    if (const QdxError error = m_broker->sdk()->runRangeDopplerMap(m_handle.get(), input.get(), output.get()))
    {
        qCritical() << "Failed to calculate Range Doppler Map data" << error;
        return nullptr;
    }
    return output;
}
