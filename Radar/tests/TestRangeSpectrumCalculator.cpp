// The range-spectrum calculator over the host's SDK facade and broker.

#include <Radar/Common/Config/RangeSpectrumUserSettings.h>
#include <Radar/Common/RadarRangeSpectrumCalculator.h>

#include <Broker.h>
#include <QdxKit.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// The real facade, with counters and failures on demand.
class TestQdx : public QdxKit
{
public:
    // A refusal returns an error text with a null handle and never reaches the real facade, so
    // there is nothing to destroy afterwards.
    QdxResult<qdx_RS_s*> createRangeSpectrum(const qdx_RS_Config_t& config) override
    {
        if (failCreate)
            return {"create refused", nullptr};
        return QdxKit::createRangeSpectrum(config);
    }
    QdxError destroyRangeSpectrum(qdx_RS_s* handle) override
    {
        // Counted before the call is forwarded, so the number is that of attempts, whatever the
        // facade answers.
        ++destroyed;
        return QdxKit::destroyRangeSpectrum(handle);
    }
    QdxError runRangeSpectrum(qdx_RS_s* handle, const qdx_Matrix_R_s* input, qdx_Vector_R_s* output) override
    {
        // failRun is a zero-based run index, and a refused run is counted too. With 1, the first
        // run passes and the second is refused; the default of -1 never matches because runs
        // starts at 0.
        if (runs++ == failRun)
            return "run refused";
        return QdxKit::runRangeSpectrum(handle, input, output);
    }
    QdxResult<qdx_Math_Axis_Spec_s> frequencyAxis(float scale, uint32_t fftSize, float rate) override
    {
        // The count shows whether the calculator asked the facade at all or turned the input down
        // itself.
        ++axisCalls;
        return QdxKit::frequencyAxis(scale, fftSize, rate);
    }

    bool failCreate = false;
    int failRun = -1;
    int runs = 0;
    int destroyed = 0;
    int axisCalls = 0;
};

class RadarSpectrumCalculator : public ::testing::Test
{
protected:
    // The settings get the same 64 samples and 16 chirps that frame() produces, so the calculator
    // is configured for the data it receives.
    RadarSpectrumCalculator() : broker(&sdk) { settings.setNumSamples(64, 16); }

    // Antenna a carries a cosine in bin (a + 1) * 4 of 64 samples.
    SharedFrame frame(uint8_t antennas)
    {
        // Each of the 16 chirps carries the same tone. Rows are addressed through the matrix's
        // stride, which need not equal 64.
        auto made = broker.createFrame(antennas, 16, 64);
        for (uint8_t a = 0; a < antennas; ++a)
            for (uint32_t r = 0; r < 16; ++r)
                for (uint32_t s = 0; s < 64; ++s)
                    made->mat[a].data[r * made->mat[a].stride + s] =
                        0.5f * std::cos(2.0f * static_cast<float>(M_PI) * (a + 1) * 4 * s / 64.0f);
        return made;
    }

    // Returns the first index of the largest value, since a later equal one does not replace it.
    // An empty spectrum gives 0.
    static uint32_t peak(const qdx_Vector_R_s& spectrum)
    {
        uint32_t best = 0;
        for (uint32_t i = 1; i < spectrum.len; ++i)
            if (spectrum.data[i * spectrum.stride] > spectrum.data[best * spectrum.stride])
                best = i;
        return best;
    }

    // Declared before the broker, which is built with its address; members are constructed in this
    // order and destroyed in reverse.
    TestQdx sdk;
    Broker broker;
    RangeSpectrumUserSettings settings;
};
} // namespace

TEST_F(RadarSpectrumCalculator, OneSpectrumPerAntennaWithItsTone)
{
    auto calculator = RadarRangeSpectrumCalculator::create(broker, settings);
    ASSERT_TRUE(calculator);
    // The 64 samples are padded to an FFT of 256, so each tone moves up by 256 / 64 = 4: bins 4, 8
    // and 12 become 16, 32 and 48.
    const auto spectra = calculator->processData(frame(3));
    ASSERT_EQ(spectra.size(), 3);
    for (int a = 0; a < 3; ++a)
    {
        EXPECT_EQ(spectra[a]->len, 128u);                                       // FFT size 256 / 2
        EXPECT_EQ(peak(*spectra[a]), static_cast<uint32_t>((a + 1) * 16)) << a; // zero padding x4
    }
}

TEST_F(RadarSpectrumCalculator, FailingAntennaEndsTheListAndNullInputsGiveNothing)
{
    auto calculator = RadarRangeSpectrumCalculator::create(broker, settings);
    ASSERT_TRUE(calculator);
    // The second antenna's run is refused, so the list stops after the first spectrum. The third
    // antenna is not reported in its place.
    sdk.failRun = 1;
    EXPECT_EQ(calculator->processData(frame(3)).size(), 1);
    EXPECT_TRUE(calculator->processData(SharedFrame()).isEmpty());
    EXPECT_TRUE(calculator->processData(SharedVelumeFrame()).isEmpty());
}

TEST_F(RadarSpectrumCalculator, DopplerFrameUsesItsFirstPulse)
{
    auto calculator = RadarRangeSpectrumCalculator::create(broker, settings);
    ASSERT_TRUE(calculator);
    // Two pulses still give one spectrum. A frame with zero pulses and a null pointer gives an
    // empty list.
    auto pulses = broker.createVelumeFrame(2, 16, 64);
    EXPECT_EQ(calculator->processData(SharedVelumeFrame(pulses)).size(), 1);
    std::shared_ptr<qdx_Velume_Frame_C_t> none(new qdx_Velume_Frame_C_t{0, nullptr});
    EXPECT_TRUE(calculator->processData(SharedVelumeFrame(none)).isEmpty());
}

TEST_F(RadarSpectrumCalculator, RefusedSettingsGiveNoCalculatorAndHandlesDieOnce)
{
    sdk.failCreate = true;
    // The refused creation hands out no handle, so the single destruction counted below belongs to
    // the second calculator.
    EXPECT_EQ(RadarRangeSpectrumCalculator::create(broker, settings), nullptr);
    sdk.failCreate = false;
    {
        auto calculator = RadarRangeSpectrumCalculator::create(broker, settings);
        ASSERT_TRUE(calculator);
        EXPECT_EQ(calculator->config().fft_config.fft_size, 256u);
        // A spectrum handed out keeps nothing of the handle alive.
        const auto spectra = calculator->processData(frame(1));
        calculator.reset();
        EXPECT_EQ(sdk.destroyed, 1);
        EXPECT_EQ(spectra.size(), 1);
    }
    // Checked again after the spectra are gone too, to show that their end does not destroy the
    // handle a second time.
    EXPECT_EQ(sdk.destroyed, 1);
}

TEST_F(RadarSpectrumCalculator, Axes)
{
    auto calculator = RadarRangeSpectrumCalculator::create(broker, settings);
    ASSERT_TRUE(calculator);
    // A zero sample rate and a zero FFT size are turned down before the facade is called, which
    // the unchanged counter confirms.
    EXPECT_FALSE(calculator->calculateFrequencyAxis(256, 0.0f).first);
    EXPECT_FALSE(calculator->calculateFrequencyAxis(0, 2000.0f).first);
    EXPECT_EQ(sdk.axisCalls, 0);

    // The qualified name calls the base version past the counting override. Scale 1 gives the axis
    // in Hz, while the calculator's is in kHz, hence the division by 1000.
    const auto hz = sdk.QdxKit::frequencyAxis(1.0f, 256, 2000.0f);
    ASSERT_TRUE(hz.ok());
    const auto [ok, khz] = calculator->calculateFrequencyAxis(256, 2000.0f);
    ASSERT_TRUE(ok);
    EXPECT_FLOAT_EQ(khz.max, hz.value.max / 1000.0f);
    EXPECT_FLOAT_EQ(khz.step, hz.value.step / 1000.0f);

    // Unlike the frequency axis, the distance axis is compared directly with the scale 1 result,
    // without a conversion.
    const auto range = sdk.QdxKit::rangeAxis(1.0f, 256, 64, 1e9f);
    const auto [rangeOk, axis] = calculator->calculateDistanceAxis(256, 64, 1e9f);
    ASSERT_TRUE(rangeOk);
    EXPECT_FLOAT_EQ(axis.max, range.value.max);
}
