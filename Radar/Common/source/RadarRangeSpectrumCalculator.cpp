/*
 * Computes range spectra from radar frames with an SDK handle, and the axes to draw them over.
 * create makes the handle from the user settings and is the step that can fail, giving null. Each
 * processData call then gets input matrices and output vectors from the broker and runs the SDK on
 * them. Errors are logged here and reach the caller as missing spectra or a false flag.
 */
#include <Radar/Common/RadarRangeSpectrumCalculator.h>

#include <Radar/Common/Config/RangeSpectrumUserSettings.h>

#include <Qdx.h>

#include <QDebug>

std::unique_ptr<RadarRangeSpectrumCalculator>
RadarRangeSpectrumCalculator::create(IBroker& broker, const RangeSpectrumUserSettings& settings)
{
    // This copy sets up the handle and later sizes the output vectors, so the two agree. Settings
    // changed afterwards have no effect on this calculator; a new one has to be created.
    qdx_RS_Config_t config{};
    settings.copyTo(config);
    Qdx* sdk = broker.sdk();
    if (!sdk)
    {
        qCritical() << "Cannot create Range Spectrum handle:"
                    << "no SDK facade";
        return nullptr;
    }
    const auto created = sdk->createRangeSpectrum(config);
    if (!created.ok())
    {
        qCritical() << "Cannot create Range Spectrum handle:" << created.error;
        return nullptr;
    }
    IBroker* owner = &broker;
    // The deleter goes through the broker, so the broker and its SDK facade must outlive the last
    // copy of the handle.
    std::shared_ptr<qdx_RS_s> handle(created.value,
                                     [owner](qdx_RS_s* rs)
                                     {
                                         if (const QdxError error = owner->sdk()->destroyRangeSpectrum(rs))
                                             qCritical() << "Cannot destroy Range Spectrum handle:" << error;
                                     });
    return std::unique_ptr<RadarRangeSpectrumCalculator>(
        new RadarRangeSpectrumCalculator(owner, std::move(handle), config));
}

RadarRangeSpectrumCalculator::RadarRangeSpectrumCalculator(IBroker* broker, std::shared_ptr<qdx_RS_s> handle,
                                                           const qdx_RS_Config_t& config)
    : m_broker(broker), m_handle(std::move(handle)), m_config(config)
{
}

RadarRangeSpectrumCalculator::~RadarRangeSpectrumCalculator() = default;

RadarRangeSpectrumCalculator::Spectra
RadarRangeSpectrumCalculator::processData(const std::shared_ptr<const qdx_Frame_R_t>& frame)
{
    if (!m_handle)
    {
        qCritical() << "Cannot calculate Range Spectrum. Cannot get Range Spectrum handle";
        return {};
    }
    if (!frame)
    {
        qCritical() << "Cannot calculate Range Spectrum. Cannot get input frame. Data is NULL";
        return {};
    }
    Spectra spectra;
    spectra.reserve(frame->num_rx);
    for (int antenna = 0; antenna < frame->num_rx; ++antenna)
    {
        Spectrum spectrum = processRangeSpectrumForAntenna(frame, antenna);
        // Stops instead of skipping, so that entry i of the result is always antenna i. With three
        // antennas and a failure at index 1, the result holds only the spectrum of index 0;
        // skipping would put antenna 2 in the place of antenna 1.
        if (!spectrum)
            break;
        spectra.append(std::move(spectrum));
    }
    return spectra;
}

RadarRangeSpectrumCalculator::Spectra
RadarRangeSpectrumCalculator::processData(const std::shared_ptr<const qdx_Velume_Frame_C_t>& frame)
{
    if (!m_handle)
    {
        qCritical() << "Cannot calculate Range Spectrum. Cannot get Range Spectrum handle";
        return {};
    }
    if (!frame)
    {
        qCritical() << "Cannot calculate Range Spectrum. Cannot get input frame. Data is NULL";
        return {};
    }
    Spectra spectra;
    // This frame type gives one spectrum for the whole frame, not one per antenna. A frame without
    // pulses gives an empty list and no error message.
    if (frame->num_pulses != 0)
    {
        if (Spectrum spectrum = processRangeSpectrum(frame))
            spectra.append(std::move(spectrum));
    }
    return spectra;
}

RadarRangeSpectrumCalculator::Spectrum RadarRangeSpectrumCalculator::processRangeSpectrumForAntenna(
    const std::shared_ptr<const qdx_Frame_R_t>& frame, int antenna)
{
    const auto input = m_broker->antennaMatrix(frame, static_cast<unsigned int>(antenna));
    if (!input)
        return nullptr;
    // The spectrum holds half as many values as the FFT has points: an fft_size of 256 gives 128.
    // The length comes from the configuration the handle was made with, not from the frame.
    const auto output = m_broker->createVector(m_config.fft_config.fft_size / 2);
    if (!output)
        return nullptr;
    // A failed run drops the output vector, so a partly written spectrum never reaches a chart.
    // The antenna in the message counts from 0.
    if (const QdxError error = m_broker->sdk()->runRangeSpectrum(m_handle.get(), input.get(), output.get()))
    {
        qCritical().noquote() << QStringLiteral("Failed to calculate Range Spectrum data for antenna %1: %2")
                                     .arg(antenna)
                                     .arg(QString::fromUtf8(error));
        return nullptr;
    }
    return output;
}

RadarRangeSpectrumCalculator::Spectrum
RadarRangeSpectrumCalculator::processRangeSpectrum(const std::shared_ptr<const qdx_Velume_Frame_C_t>& frame)
{
    const auto input = m_broker->velumeFrameMatrix(frame);
    if (!input)
        return nullptr;
    // Half the FFT size here too, so spectra of complex and real frames have the same length for
    // the same settings.
    const auto output = m_broker->createVector(m_config.fft_config.fft_size / 2);
    if (!output)
        return nullptr;
    if (const QdxError error =
            m_broker->sdk()->runRangeSpectrumComplex(m_handle.get(), input.get(), output.get()))
    {
        qCritical().noquote() << QStringLiteral("Failed to calculate Range Spectrum data for Velume: %1")
                                     .arg(QString::fromUtf8(error));
        return nullptr;
    }
    return output;
}

std::pair<bool, qdx_Math_Axis_Spec_s>
RadarRangeSpectrumCalculator::calculateDistanceAxis(unsigned int fftSize, unsigned int numSamplesPerChirp,
                                                    float bandwidthHz)
{
    // The arguments go to the SDK unchecked, and its result alone decides on success. On failure
    // the returned axis is all zero, so callers must look at the flag before they use it.
    const auto axis = m_broker->sdk()->rangeAxis(1.0f, fftSize, numSamplesPerChirp, bandwidthHz);
    if (!axis.ok())
    {
        qCritical().noquote() << "Failed to calculate range axis for range spectrum : " +
                                     QString::fromUtf8(axis.error);
        return {false, qdx_Math_Axis_Spec_s{}};
    }
    return {true, axis.value};
}

std::pair<bool, qdx_Math_Axis_Spec_s>
RadarRangeSpectrumCalculator::calculateFrequencyAxis(int fftSize, float samplingRateHz)
{
    // Tested before the cast below, which would turn a size of -1 into 4294967295. A negative
    // sampling rate passes this test and is left to the SDK.
    if (fftSize <= 0 || samplingRateHz == 0.0f)
    {
        qCritical() << "Error, could not calculate frequency axis for frequency domain";
        return {false, qdx_Math_Axis_Spec_s{}};
    }
    const auto axis = m_broker->sdk()->frequencyAxis(1.0f, static_cast<uint32_t>(fftSize), samplingRateHz);
    if (!axis.ok())
    {
        qCritical().noquote() << QStringLiteral(
                                     "Error, could not calculate frequency axis for frequency domain: %1")
                                     .arg(QString::fromUtf8(axis.error));
        return {false, qdx_Math_Axis_Spec_s{}};
    }
    const qdx_Math_Axis_Spec_s& hz = axis.value;
    // Converted from Hz to kHz, all three fields alike so that step still fits the range: a
    // maximum of 500000 with a step of 3906.25 becomes 500 with 3.90625.
    return {true, qdx_Math_Axis_Spec_s{hz.min / 1000.0f, hz.max / 1000.0f, hz.step / 1000.0f}};
}
