// Range spectrum, range-Doppler map and axes against analytic signals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <thread>

#include "alloc_failure.h"
#include "qdx/axis.h"
#include "qdx/error.h"
#include "qdx/range_doppler_map.h"
#include "qdx/range_spectrum.h"
#include "qdx/test_hooks.h"
#include "spectrum_fixtures.h"

using namespace qdx_test;

namespace
{

// Every test runs on this fixture because the library reports failures through an error state that
// outlives the call. The tests read that state after a run, so each one has to start with it
// empty.
class KitSpectrum : public ::testing::Test
{
protected:
    // Several tests expect code 0 without clearing first, so an error left over from an earlier
    // test would make them fail for no reason of their own.
    void SetUp() override { qdx_error_get_and_clear(); }
};

// The defaults describe the plainest run: linear output, no threshold, and a chirp count of 0,
// which the averaging test expects to mean all rows. Tests override only what they examine.
qdx_RS_Config_t rsConfig(const qdx_PPFFT_Config_t& stage, uint32_t scaleType = 0, float threshold = 0.0f,
                         uint32_t numChirps = 0)
{
    // Value initialisation zeroes the fields not set below, so a record never carries stray stack
    // contents into create.
    qdx_RS_Config_t c{};
    c.threshold = threshold;
    c.output_scale_type = scaleType;
    c.fft_config = stage;
    c.num_chirps = numChirps;
    return c;
}

// For a matrix this is the flat index row * columns + column, so callers divide by the column
// count to get the row. On equal maxima the first one wins, and an empty vector gives 0.
uint32_t argmax(const std::vector<float>& v)
{
    return uint32_t(std::max_element(v.begin(), v.end()) - v.begin());
}

// One window with the gain its peak must show. Normalised windows have gain 1, the others the mean
// of their samples, as cosineSumMean computes it.
struct WindowCase
{
    const char* name;
    uint32_t type;
    bool normalized;
    double expectedGain; // peak / (amplitude * scale)
};

// The tone makes exactly 16 cycles in 64 samples, so it sits on the centre of its bin and the peak
// depends on the window alone. For the plain Hamming window the gain is (0.54 * 64 - 0.46) / 64 =
// 0.5328, so the expected peak is 0.3 * 2 * 0.5328, about 0.32.
TEST_F(KitSpectrum, ToneLandsInItsBinWithTheWindowGain)
{
    constexpr uint32_t n = 64, bin = 16;
    constexpr float amplitude = 0.3f, scale = 2.0f;
    const WindowCase cases[] = {
        {"hamming", QDX_MATH_WINDOW_HAMMING, false, cosineSumMean(n, 0.54, 0.46, 0, 0)},
        {"hanning", QDX_MATH_WINDOW_HANNING, false, cosineSumMean(n, 0.5, 0.5, 0, 0)},
        {"blackman-harris", QDX_MATH_WINDOW_BLACKMAN_HARRIS, false,
         cosineSumMean(n, 0.35875, 0.48829, 0.14128, 0.01168)},
        {"blackman", QDX_MATH_WINDOW_BLACKMAN, false, cosineSumMean(n, 0.42, 0.5, 0.08, 0)},
        {"hamming normalised", QDX_MATH_WINDOW_HAMMING, true, 1.0},
        {"blackman-harris normalised", QDX_MATH_WINDOW_BLACKMAN_HARRIS, true, 1.0},
        {"chebyshev normalised", QDX_MATH_WINDOW_CHEBYSHEV, true, 1.0},
    };
    RealMatrix in(3, n);
    // Each row starts at another phase. The average has to be taken over magnitudes: adding the
    // complex spectra of phases 0, 0.7 and 1.4 would shrink the peak to about 0.84 of its height
    // and miss every expected gain.
    for (uint32_t r = 0; r < 3; ++r)
        for (uint32_t i = 0; i < n; ++i)
            in.at(r, i) = amplitude * float(std::cos(2 * kPi * bin * i / n + 0.7 * r));
    for (const WindowCase& c : cases)
    {
        // The attenuation of 80 dB is passed for all windows, but it is the Chebyshev case that
        // needs it, since create refuses that window with an attenuation of 0.
        const qdx_RS_Config_t cfg =
            rsConfig(stage(QDX_MATH_FFT_TYPE_R2C, n, c.type, n, c.normalized, false, 80.0f, scale));
        qdx_RS_s* rs = qdx_rangespectrum_create(&cfg);
        ASSERT_NE(rs, nullptr) << c.name;
        RealVector out(n / 2);
        qdx_rangespectrum_run_r(rs, &in.m, &out.v);
        EXPECT_EQ(qdx_error_get(), 0u) << c.name;
        EXPECT_EQ(argmax(out.data), bin) << c.name;
        // Dividing by amplitude and scale leaves the bare window gain, so one tolerance fits all
        // cases.
        EXPECT_NEAR(out.data[bin] / (amplitude * scale), c.expectedGain, 2e-3) << c.name;
        qdx_rangespectrum_destroy(rs);
    }
}

TEST_F(KitSpectrum, DecibelScalesMeanRemovalAndZeroPadding)
{
    // 50 samples zero padded to 128: frequency 20/128 lands in bin 20.
    RealMatrix in(1, 50);
    // The signal has a constant of 0.5 under a tone of 0.1. The constant is five times stronger,
    // which makes a missing mean removal obvious in bin 0.
    for (uint32_t i = 0; i < 50; ++i)
        in.at(0, i) = 0.5f + 0.1f * float(std::cos(2 * kPi * 20 * i / 128));
    struct Case
    {
        uint32_t scaleType;
        bool meanRemoval;
        // An amplitude of 0.1 reads 0.1 on the linear scale, -20 on the 20log scale and -10 on the
        // 10log scale.
        float expectedPeak;
    } cases[] = {
        {QDX_MATH_SCALE_TYPE_LINEAR, false, 0.1f},
        {QDX_MATH_SCALE_TYPE_DECIBEL_20LOG, true, float(20 * std::log10(0.1))},
        {QDX_MATH_SCALE_TYPE_DECIBEL_10LOG, true, float(10 * std::log10(0.1))},
    };
    for (const Case& c : cases)
    {
        // The window covers the 50 real samples and the transform has 128 points, so the rest is
        // zero padding. The normalised window keeps the peak at the tone's amplitude in spite of
        // it.
        const qdx_RS_Config_t cfg = rsConfig(
            stage(QDX_MATH_FFT_TYPE_R2C, 128, QDX_MATH_WINDOW_BLACKMAN_HARRIS, 50, true, c.meanRemoval),
            c.scaleType, 1e-6f);
        qdx_RS_s* rs = qdx_rangespectrum_create(&cfg);
        ASSERT_NE(rs, nullptr);
        RealVector out(64);
        qdx_rangespectrum_run_r(rs, &in.m, &out.v);
        ASSERT_EQ(qdx_error_get(), 0u);
        EXPECT_NEAR(out.data[20], c.expectedPeak, c.scaleType == 0 ? 2e-3 : 0.05) << c.scaleType;
        if (c.meanRemoval)
        {
            // DC gone; what is left there is the tone's far side lobe, and the
            // threshold keeps the floor finite.
            const float perDecade = c.scaleType == 20 ? 20.0f : 10.0f;
            // The bound lies 2.5 decades down, -50 dB for 20log and -25 dB for 10log. A constant
            // that was still there would read about -6 or -3 dB and fail clearly.
            EXPECT_LT(out.data[0], perDecade * -2.5f) << "DC of 0.5 removed";
            EXPECT_GE(out.data[0], perDecade * -6.0f - 0.01f) << "raised to the threshold 1e-6";
        }
        else
        {
            // The constant reads 0.5 and not 1.0 because bin 0 has no mirror image and is not
            // doubled, while the tone in bin 20 is doubled to show its full amplitude.
            EXPECT_NEAR(out.data[0], 0.5f, 1e-3f) << "DC of a normalised window";
        }
        qdx_rangespectrum_destroy(rs);
    }
}

TEST_F(KitSpectrum, ChebyshevWindowKeepsItsSideLobesAtTheAttenuation)
{
    // The spectrum of a constant is the window's own transform. Even and odd
    // lengths are built differently.
    constexpr uint32_t fft = 4096;
    struct Case
    {
        uint32_t n;
        float attenuation;
    } cases[] = {{64, 100.0f}, {63, 100.0f}, {32, 60.0f}};
    for (const Case& c : cases)
    {
        // With 64 samples in a 4096-point transform there are 64 output bins per natural bin of
        // the window. Sampling that fine is needed to catch the tops of the side lobes instead of
        // points on their slopes.
        const qdx_RS_Config_t cfg = rsConfig(
            stage(QDX_MATH_FFT_TYPE_R2C, fft, QDX_MATH_WINDOW_CHEBYSHEV, c.n, true, false, c.attenuation),
            QDX_MATH_SCALE_TYPE_DECIBEL_20LOG);
        qdx_RS_s* rs = qdx_rangespectrum_create(&cfg);
        ASSERT_NE(rs, nullptr);
        RealMatrix in(1, c.n);
        std::fill(in.data.begin(), in.data.end(), 1.0f);
        RealVector out(fft / 2);
        qdx_rangespectrum_run_r(rs, &in.m, &out.v);
        ASSERT_EQ(qdx_error_get(), 0u);
        // Bin 0 holds the constant at half weight (no one-sided doubling).
        const float peak = out.data[0] + float(20 * std::log10(2.0));
        // The walk starts at bin 1, not 0. Bin 0 lacks the doubling and reads about 6 dB lower
        // than its neighbour, so a walk from there would stop at once and take the main lobe for a
        // side lobe.
        uint32_t k = 1;
        while (k + 1 < fft / 2 && out.data[k + 1] < out.data[k])
            ++k; // down the main lobe
        // A walk that gets this far has found no null near the main lobe, and the maximum taken
        // from k on would say nothing about side lobes.
        ASSERT_LT(k, fft / 8) << "no main-lobe null, n = " << c.n;
        const float highestSideLobe = *std::max_element(out.data.begin() + k, out.data.end()) - peak;
        // Together with the next check this gives a narrow band: for 100 dB the highest side lobe
        // must lie between -100.5 and -99.8 dB. The upper bound catches poor suppression, the
        // lower one a window built for a different attenuation.
        EXPECT_LT(highestSideLobe, -c.attenuation + 0.2f) << c.n;
        EXPECT_GT(highestSideLobe, -c.attenuation - 0.5f)
            << "equiripple side lobes reach the attenuation, n = " << c.n;
        qdx_rangespectrum_destroy(rs);
    }
}

TEST_F(KitSpectrum, AveragesOnlyTheConfiguredChirps)
{
    // Rows 0 and 1 hold a tone in bin 4, rows 2 and 3 one in bin 9, so the two peak heights tell
    // which rows went into the average.
    RealMatrix in(4, 32);
    for (uint32_t i = 0; i < 32; ++i)
    {
        in.at(0, i) = in.at(1, i) = float(std::cos(2 * kPi * 4 * i / 32));
        in.at(2, i) = in.at(3, i) = float(std::cos(2 * kPi * 9 * i / 32));
    }
    // The record asks for a complex transform while the run below gets real samples. The expected
    // heights are still those of a one-sided spectrum, 1 for a tone of amplitude 1.
    const auto st = stage(QDX_MATH_FFT_TYPE_C2C, 32, QDX_MATH_WINDOW_HANNING, 32);
    // A count of 2 takes the first two rows, giving 1 and 0 in the two bins. A count of 0 means
    // all four rows, and 9 exceeds the rows present and is limited to them, so both give 2 / 4 =
    // 0.5 in each bin.
    for (uint32_t chirps : {2u, 0u, 9u})
    {
        const qdx_RS_Config_t cfg = rsConfig(st, 0, 0.0f, chirps);
        qdx_RS_s* rs = qdx_rangespectrum_create(&cfg);
        RealVector out(16);
        qdx_rangespectrum_run_r(rs, &in.m, &out.v);
        const float expected9 = chirps == 2 ? 0.0f : 0.5f;
        EXPECT_NEAR(out.data[4], chirps == 2 ? 1.0f : 0.5f, 1e-3) << chirps;
        EXPECT_NEAR(out.data[9], expected9, 3e-3) << chirps;
        qdx_rangespectrum_destroy(rs);
    }
}

// A complex tone has all its energy at one frequency, so an amplitude of 0.4 must read 0.4 without
// the doubling that a real tone needs.
TEST_F(KitSpectrum, ComplexInputShowsPositiveFrequencies)
{
    ComplexMatrix in(1, 64);
    for (uint32_t i = 0; i < 64; ++i)
    {
        const double a = 2 * kPi * 10 * i / 64;
        in.at(0, i) = {float(0.4 * std::cos(a)), float(0.4 * std::sin(a))};
    }
    // Here the record names the real transform although the samples are complex. The run must
    // still tell positive from negative frequencies.
    const qdx_RS_Config_t cfg = rsConfig(stage(QDX_MATH_FFT_TYPE_R2C, 64, QDX_MATH_WINDOW_BLACKMAN, 64));
    qdx_RS_s* rs = qdx_rangespectrum_create(&cfg);
    RealVector out(32);
    qdx_rangespectrum_run_c(rs, &in.m, &out.v);
    EXPECT_EQ(qdx_error_get(), 0u);
    EXPECT_EQ(argmax(out.data), 10u);
    EXPECT_NEAR(out.data[10], 0.4f, 1e-4f);
    // The conjugate tone (frequency -10) is outside the output.
    for (uint32_t i = 0; i < 64; ++i)
        in.at(0, i).im = -in.at(0, i).im;
    // Negating the imaginary parts moves the tone from bin 10 to bin 64 - 10 = 54, beyond the 32
    // bins of output. Any folding of negative frequencies into the output would show up as a peak
    // in bin 10.
    qdx_rangespectrum_run_c(rs, &in.m, &out.v);
    EXPECT_LT(*std::max_element(out.data.begin(), out.data.end()), 1e-4f);
    qdx_rangespectrum_destroy(rs);
}

TEST_F(KitSpectrum, RangeSpectrumRejectsBadRecordsAndShapes)
{
    const auto good = stage(QDX_MATH_FFT_TYPE_R2C, 64, QDX_MATH_WINDOW_HAMMING, 64);
    struct Case
    {
        const char* name;
        // Spoils a record that is otherwise valid, so the refusal can be put down to one cause.
        // The case with FFT size 1 shrinks the window as well, or it would be refused for a window
        // longer than the transform. The Chebyshev case only switches the type, since the
        // attenuation in the good record is already 0.
        std::function<void(qdx_RS_Config_t&)> edit;
    } cases[] = {
        {"window type", [](qdx_RS_Config_t& c) { c.fft_config.window.type = 5; }},
        {"fft type", [](qdx_RS_Config_t& c) { c.fft_config.fft_type = 0; }},
        {"window longer than fft", [](qdx_RS_Config_t& c) { c.fft_config.window.size = 65; }},
        {"empty window", [](qdx_RS_Config_t& c) { c.fft_config.window.size = 0; }},
        {"fft size 1", [](qdx_RS_Config_t& c) { c.fft_config.fft_size = c.fft_config.window.size = 1; }},
        {"scale 0", [](qdx_RS_Config_t& c) { c.fft_config.window.scale = 0.0f; }},
        {"chebyshev without attenuation", [](qdx_RS_Config_t& c) { c.fft_config.window.type = 3; }},
        {"output scale", [](qdx_RS_Config_t& c) { c.output_scale_type = 3; }},
        {"threshold NaN", [](qdx_RS_Config_t& c) { c.threshold = NAN; }},
    };
    for (const Case& c : cases)
    {
        // A fresh copy for each case keeps one edit from leaking into the next.
        qdx_RS_Config_t cfg = rsConfig(good);
        c.edit(cfg);
        // Clearing first makes sure the code read below was set by this create and not by the case
        // before it.
        qdx_error_get_and_clear();
        EXPECT_EQ(qdx_rangespectrum_create(&cfg), nullptr) << c.name;
        EXPECT_EQ(qdx_error_get(), QDX_ERROR_INVALID_CONFIG) << c.name;
    }
    EXPECT_EQ(qdx_rangespectrum_create(nullptr), nullptr);
    EXPECT_EQ(qdx_error_get_and_clear(), QDX_ERROR_NULL_POINTER);

    const qdx_RS_Config_t cfg = rsConfig(good);
    qdx_RS_s* rs = qdx_rangespectrum_create(&cfg);
    // The window wants 64 columns and the output has 64 / 2 = 32 bins, so 63 columns and 31
    // elements each miss by one.
    RealMatrix in(2, 64), narrow(2, 63);
    RealVector out(32), shortOut(31);
    // A marker that the refused runs must leave alone: arguments have to be checked before any
    // output is written. It is compared after all four bad calls.
    out.data[5] = 42.0f;
    qdx_rangespectrum_run_r(rs, &narrow.m, &out.v);
    EXPECT_EQ(qdx_error_get_and_clear(), QDX_ERROR_NUMERICAL);
    qdx_rangespectrum_run_r(rs, &in.m, &shortOut.v);
    EXPECT_EQ(qdx_error_get_and_clear(), QDX_ERROR_NUMERICAL);
    qdx_rangespectrum_run_r(nullptr, &in.m, &out.v);
    EXPECT_EQ(qdx_error_get_and_clear(), QDX_ERROR_NULL_POINTER);
    qdx_rangespectrum_run_c(rs, nullptr, &out.v);
    EXPECT_EQ(qdx_error_get_and_clear(), QDX_ERROR_NULL_POINTER);
    EXPECT_FLOAT_EQ(out.data[5], 42.0f);
    qdx_rangespectrum_destroy(rs);
    // Destroying a null handle must do nothing. The creators in FailedCreatesReleaseEverything
    // depend on this, as they destroy whatever create returned.
    qdx_rangespectrum_destroy(nullptr);
}

TEST_F(KitSpectrum, OneHandleServesTwoThreads)
{
    const qdx_RS_Config_t cfg =
        rsConfig(stage(QDX_MATH_FFT_TYPE_R2C, 64, QDX_MATH_WINDOW_HAMMING, 64), 20, 1e-6f);
    qdx_RS_s* rs = qdx_rangespectrum_create(&cfg);
    ASSERT_NE(rs, nullptr);
    // Each thread has its own tone; a run that mixed the other thread's
    // samples or buffers into its own would move the peak.
    auto worker = [rs](uint32_t bin, int* wrong)
    {
        // Input and output belong to the thread, so the handle is the only object both workers
        // use.
        RealMatrix in(4, 64);
        for (uint32_t r = 0; r < 4; ++r)
            for (uint32_t i = 0; i < 64; ++i)
                in.at(r, i) = float(std::cos(2 * kPi * bin * i / 64));
        RealVector out(32);
        // Many repetitions make it likely that runs of the two threads really overlap, which a
        // single run each would hardly ensure.
        for (int k = 0; k < 300; ++k)
        {
            qdx_rangespectrum_run_r(rs, &in.m, &out.v);
            // An amplitude of 1 is 0 dB, so the peak value is checked directly against 0. Failures
            // are only counted here and asserted on the main thread after the joins.
            if (argmax(out.data) != bin || std::fabs(out.data[bin]) > 0.05f)
                ++*wrong;
        }
    };
    int wrongA = 0, wrongB = 0;
    std::thread a(worker, 5u, &wrongA), b(worker, 21u, &wrongB);
    // Both joins must come before the counters are read and before the handle is destroyed, since
    // the workers use both until they end.
    a.join();
    b.join();
    EXPECT_EQ(wrongA, 0);
    EXPECT_EQ(wrongB, 0);
    qdx_rangespectrum_destroy(rs);
}

// --- range-Doppler map ---

qdx_RDM_Config_t rdmConfig(uint32_t samples, uint32_t rangeFft, uint32_t chirps, uint32_t dopplerFft,
                           bool dopplerMeanRemoval, uint32_t scaleType)
{
    // Range transforms always remove the mean here, while the Doppler removal is the caller's
    // choice because it decides whether static targets survive. The threshold acts on magnitudes
    // before they are divided by the map's maximum, so the floor in the output depends on the
    // strongest target.
    qdx_RDM_Config_t c{};
    c.threshold = 1e-6f;
    c.output_scale_type = scaleType;
    c.range_fft_config =
        stage(QDX_MATH_FFT_TYPE_R2C, rangeFft, QDX_MATH_WINDOW_BLACKMAN_HARRIS, samples, true, true);
    c.doppler_fft_config = stage(QDX_MATH_FFT_TYPE_C2C, dopplerFft, QDX_MATH_WINDOW_CHEBYSHEV, chirps, true,
                                 dopplerMeanRemoval, 100.0f);
    return c;
}

// Real beat signal of a point target: range bin (in FFT bins of the
// samples), phase growing by dopplerBins * 2 pi / chirps per chirp.
void addTarget(RealMatrix& frame, double rangeBin, double dopplerBins, double amplitude)
{
    // Both positions count cycles over the frame's own rows and columns, not over the transform.
    // With zero padding the peak moves: 6 cycles in 32 samples end up in bin 12 of 64 points.
    const uint32_t chirps = frame.m.rows, samples = frame.m.cols;
    for (uint32_t m = 0; m < chirps; ++m)
        for (uint32_t n = 0; n < samples; ++n)
            frame.at(m, n) += float(
                amplitude * std::cos(2 * kPi * (rangeBin * n / samples + dopplerBins * m / chirps) + 0.3));
}

// The map has one row per range bin and one column per Doppler bin, with zero speed in column
// chirps / 2 = 16. Receding targets lie to the right of it and approaching ones to the left.
TEST_F(KitSpectrum, RangeDopplerMapPlacesTargetsBySpeedSign)
{
    constexpr uint32_t samples = 64, chirps = 32;
    const qdx_RDM_Config_t cfg =
        rdmConfig(samples, samples, chirps, chirps, true, QDX_MATH_SCALE_TYPE_DECIBEL_20LOG);
    qdx_RDM_s* rdm = qdx_rangedopplermap_create(&cfg);
    ASSERT_NE(rdm, nullptr);
    RealMatrix frame(chirps, samples);
    addTarget(frame, 10, +5, 0.2);  // receding
    addTarget(frame, 20, -3, 0.02); // approaching, 20 dB weaker
    addTarget(frame, 25, 0, 0.5);   // static: removed by the Doppler mean removal
    RealMatrix map(samples / 2, chirps);
    qdx_rangedopplermap_run(rdm, &frame.m, &map.m);
    ASSERT_EQ(qdx_error_get(), 0u);
    // The strongest moving target is at row 10, column 16 + 5 = 21, flat index 10 * 32 + 21 = 341.
    EXPECT_EQ(argmax(map.data), 10u * chirps + (chirps / 2 + 5));
    // Output is relative to the strongest cell, so this one is 0 dB whatever the amplitude of 0.2
    // was. The weaker target then reads 20 * log10(0.02 / 0.2) = -20 dB.
    EXPECT_NEAR(map.at(10, chirps / 2 + 5), 0.0f, 1e-5f);
    EXPECT_NEAR(map.at(20, chirps / 2 - 3), -20.0f, 0.1f);
    // The static target has 2.5 times the amplitude of the strongest mover, so it would set the
    // maximum itself if its mean over the chirps were not taken out.
    EXPECT_LT(map.at(25, chirps / 2), -60.0f);
    EXPECT_LE(*std::max_element(map.data.begin(), map.data.end()), 0.0f);
    qdx_rangedopplermap_destroy(rdm);

    // Without Doppler mean removal the static target is the strongest cell,
    // at zero Doppler; linear output peaks at 1.
    const qdx_RDM_Config_t keep =
        rdmConfig(samples, samples, chirps, chirps, false, QDX_MATH_SCALE_TYPE_LINEAR);
    // Mean removal and scale are part of the record given to create, so changing them takes a new
    // handle. The frame is the same as before and the map is overwritten.
    rdm = qdx_rangedopplermap_create(&keep);
    qdx_rangedopplermap_run(rdm, &frame.m, &map.m);
    EXPECT_EQ(argmax(map.data), 25u * chirps + chirps / 2);
    EXPECT_NEAR(map.at(25, chirps / 2), 1.0f, 1e-6f);
    // The target of 0.2 is now measured against the static one of 0.5, which gives 0.4.
    EXPECT_NEAR(map.at(10, chirps / 2 + 5), 0.4f, 0.01f);
    qdx_rangedopplermap_destroy(rdm);
}

// Ties two separate pieces together: the axis function says which speed a column stands for, and
// the map must put a target of that speed into that column.
TEST_F(KitSpectrum, RangeDopplerColumnsMatchTheSpeedAxis)
{
    // A target receding at v shifts its phase by 4 pi v T / lambda per chirp.
    constexpr uint32_t samples = 32, chirps = 16, dopplerFft = 64;
    const float fc = 60.5e9f, prt = 5e-4f;
    qdx_Math_Axis_Spec_s speed{};
    qdx_math_get_speed_axis(1.0f, dopplerFft, fc, prt, &speed);
    const double lambda = 3e8 / fc;
    const double v = 7 * speed.step;                           // seven Doppler bins of the padded FFT
    // The result is 7 * 16 / 64 = 1.75 cycles over the 16 chirps. That is between bins without
    // padding, but exactly bin 7 of the 64-point transform, so the peak column is unambiguous.
    const double binsPerFrame = 2 * v * prt / lambda * chirps; // cycles over the frame
    RealMatrix frame(chirps, samples);
    addTarget(frame, 6, binsPerFrame, 0.1);
    const qdx_RDM_Config_t cfg =
        rdmConfig(samples, 64, chirps, dopplerFft, true, QDX_MATH_SCALE_TYPE_DECIBEL_20LOG);
    qdx_RDM_s* rdm = qdx_rangedopplermap_create(&cfg);
    RealMatrix map(32, dopplerFft);
    qdx_rangedopplermap_run(rdm, &frame.m, &map.m);
    const uint32_t cell = argmax(map.data);
    EXPECT_EQ(cell / dopplerFft, 12u) << "range bin 6 of 32 samples is bin 12 of a 64-point FFT";
    // The column index counts from the axis minimum. Zero speed is column 32, so the peak is
    // expected in column 39, seven steps above zero.
    const float colSpeed = speed.min + float(cell % dopplerFft) * speed.step;
    EXPECT_NEAR(colSpeed, v, 1e-6);
    qdx_rangedopplermap_destroy(rdm);
}

// A handle keeps buffers between runs (the Doppler zero padding among
// them): a map made after other frames equals the one a fresh handle makes,
// with zero padding in both transforms and the Doppler mean removed.
TEST_F(KitSpectrum, ReusedHandleMatchesAFreshOne)
{
    constexpr uint32_t samples = 48, chirps = 24;
    const qdx_RDM_Config_t cfg = rdmConfig(samples, 64, chirps, 64, true, QDX_MATH_SCALE_TYPE_DECIBEL_20LOG);
    // The first frame is far stronger than the second, with amplitudes up to 2.0 against 0.05, so
    // anything left behind in a buffer would stand out in the second map.
    RealMatrix first(chirps, samples), second(chirps, samples);
    addTarget(first, 4, -9, 0.7);
    addTarget(first, 17, 0, 2.0);
    addTarget(second, 11.5, 6.2, 0.05);
    RealMatrix reusedMap(32, 64), freshMap(32, 64);
    qdx_RDM_s* reused = qdx_rangedopplermap_create(&cfg);
    for (int i = 0; i < 3; ++i)
        qdx_rangedopplermap_run(reused, &first.m, &reusedMap.m);
    qdx_rangedopplermap_run(reused, &second.m, &reusedMap.m);
    qdx_RDM_s* fresh = qdx_rangedopplermap_create(&cfg);
    qdx_rangedopplermap_run(fresh, &second.m, &freshMap.m);
    ASSERT_EQ(qdx_error_get(), 0u);
    // The comparison is exact on purpose. The same steps on the same input must give the same
    // floats, and a tolerance could hide small remains of earlier frames.
    EXPECT_EQ(reusedMap.data, freshMap.data);
    // 11.5 * 64 / 48 = 15.33, and the nearest bin is 15.
    EXPECT_EQ(argmax(freshMap.data) / 64, 15u) << "range bin 11.5 of 48 samples in a 64-point FFT";
    qdx_rangedopplermap_destroy(reused);
    qdx_rangedopplermap_destroy(fresh);
}

// The dB outputs agree with the logarithm of the linear outputs over the
// whole dynamic range of a map (both scales go through different code).
TEST_F(KitSpectrum, DecibelOutputsMatchTheLinearOnes)
{
    constexpr uint32_t samples = 64, chirps = 32;
    RealMatrix frame(chirps, samples);
    addTarget(frame, 10, +5, 0.2);
    // A weak target between bins, about 36 dB below the other, spreads energy over many cells, so
    // the comparison covers small values as well as the peak.
    addTarget(frame, 23.4, -7.3, 0.003);
    RealMatrix lin(samples / 2, chirps), db(samples / 2, chirps);
    for (auto [scale, out] : {std::pair<uint32_t, RealMatrix*>{QDX_MATH_SCALE_TYPE_LINEAR, &lin},
                              {QDX_MATH_SCALE_TYPE_DECIBEL_20LOG, &db}})
    {
        const qdx_RDM_Config_t cfg = rdmConfig(samples, samples, chirps, chirps, true, scale);
        qdx_RDM_s* rdm = qdx_rangedopplermap_create(&cfg);
        qdx_rangedopplermap_run(rdm, &frame.m, &out->m);
        qdx_rangedopplermap_destroy(rdm);
    }
    // Each decibel cell is compared with the logarithm of its linear twin. An error of 3e-4 dB on
    // the 20log scale is about 3.5e-5 of the value.
    for (size_t i = 0; i < lin.data.size(); ++i)
        ASSERT_NEAR(db.data[i], 20.0 * std::log10(double(lin.data[i])), 3e-4) << i;

    RealVector rsLin(32), rsDb(32);
    for (auto [scale, out] : {std::pair<uint32_t, RealVector*>{QDX_MATH_SCALE_TYPE_LINEAR, &rsLin},
                              {QDX_MATH_SCALE_TYPE_DECIBEL_10LOG, &rsDb}})
    {
        // The range spectrum is not divided by its maximum, so this part checks absolute levels.
        // It uses the 10log scale, which the map comparison above does not cover.
        const qdx_RS_Config_t cfg =
            rsConfig(stage(QDX_MATH_FFT_TYPE_R2C, 64, QDX_MATH_WINDOW_HANNING, 64), scale, 1e-9f);
        qdx_RS_s* rs = qdx_rangespectrum_create(&cfg);
        qdx_rangespectrum_run_r(rs, &frame.m, &out->v);
        qdx_rangespectrum_destroy(rs);
    }
    for (size_t i = 0; i < rsLin.data.size(); ++i)
        ASSERT_NEAR(rsDb.data[i], 10.0 * std::log10(double(rsLin.data[i])), 3e-4) << i;
    EXPECT_EQ(qdx_error_get(), 0u);
}

// Sizes that fill no whole block of range bins nor whole vectors of cells:
// 12 range bins (a block of 8 and 4 after it) and 20 Doppler bins (each half
// row a vector of 8 and 2 cells after it), with the Doppler mean removed.
TEST_F(KitSpectrum, RangeDopplerMapOfUnevenSizes)
{
    constexpr uint32_t samples = 24, chirps = 10, dopplerFft = 20;
    RealMatrix frame(chirps, samples);
    addTarget(frame, 10, +2, 0.2); // in the range bins after the whole block
    addTarget(frame, 3, -1, 0.02); // 20 dB weaker, in the block
    addTarget(frame, 6, 0, 0.5);   // static: removed
    // 24 samples give 12 rows, and the 10 chirps are padded to 20 columns with zero speed in
    // column 10.
    RealMatrix lin(samples / 2, dopplerFft), db(samples / 2, dopplerFft);
    for (auto [scale, out] : {std::pair<uint32_t, RealMatrix*>{QDX_MATH_SCALE_TYPE_LINEAR, &lin},
                              {QDX_MATH_SCALE_TYPE_DECIBEL_20LOG, &db}})
    {
        const qdx_RDM_Config_t cfg = rdmConfig(samples, samples, chirps, dopplerFft, true, scale);
        qdx_RDM_s* rdm = qdx_rangedopplermap_create(&cfg);
        ASSERT_NE(rdm, nullptr);
        qdx_rangedopplermap_run(rdm, &frame.m, &out->m);
        qdx_rangedopplermap_destroy(rdm);
    }
    ASSERT_EQ(qdx_error_get(), 0u);
    // Two Doppler bins of 10 chirps are four of a 20-point transform.
    EXPECT_EQ(argmax(db.data), 10u * dopplerFft + (dopplerFft / 2 + 4));
    EXPECT_NEAR(db.at(10, dopplerFft / 2 + 4), 0.0f, 1e-5f);
    // One cycle backwards in 10 chirps is two bins of the 20-point transform, hence column 10 - 2
    // = 8.
    EXPECT_NEAR(db.at(3, dopplerFft / 2 - 2), -20.0f, 0.5f);
    EXPECT_LT(db.at(6, dopplerFft / 2), -50.0f);
    for (size_t i = 0; i < lin.data.size(); ++i)
        ASSERT_NEAR(db.data[i], 20.0 * std::log10(double(lin.data[i])), 3e-4) << i;
}

// Normalised Hamming or Hanning window of n points (a0 - (1 - a0) cos).
std::vector<double> cosineWindow(uint32_t n, double a0)
{
    // Starts at 1 so that a window of a single point needs no formula, which would divide by n - 1
    // = 0.
    std::vector<double> w(n, 1.0);
    double sum = 0;
    for (uint32_t i = 0; i < n && n > 1; ++i)
        sum += w[i] = a0 - (1 - a0) * std::cos(2 * kPi * i / (n - 1));
    // Scales the weights to a mean of 1, so a tone on a bin keeps its amplitude. With n = 3 and a0
    // = 0.5 the weights 0, 1, 0 become 0, 3, 0.
    for (double& v : w)
        v = n > 1 ? v * n / sum : 1.0;
    return w;
}

// The map's definition computed plainly, in double with direct DFTs: the
// scaled magnitudes raised to the threshold, relative to their maximum.
std::vector<double> referenceMap(const RealMatrix& frame, const qdx_RDM_Config_t& cfg)
{
    using Complex = std::complex<double>;
    // The result is always linear: the output scale in the record is not looked at, so one
    // reference serves all three scales. Window scale and the normalisation flag are not read
    // either, so it holds for normalised windows with scale 1.
    const qdx_PPFFT_Config_t& r = cfg.range_fft_config;
    const qdx_PPFFT_Config_t& d = cfg.doppler_fft_config;
    const uint32_t samples = r.window.size, chirps = d.window.size, bins = r.fft_size / 2, dn = d.fft_size;
    // Any type other than Hamming is computed as Hanning, so the reference is valid for records
    // with these two windows only.
    const std::vector<double> wr =
        cosineWindow(samples, r.window.type == QDX_MATH_WINDOW_HAMMING ? 0.54 : 0.5);
    const std::vector<double> wd =
        cosineWindow(chirps, d.window.type == QDX_MATH_WINDOW_HAMMING ? 0.54 : 0.5);
    std::vector<Complex> spectra(size_t(chirps) * bins); // chirp m, bin b at m * bins + b
    for (uint32_t m = 0; m < chirps; ++m)
    {
        const float* chirp = frame.data.data() + size_t(m) * frame.m.stride;
        double mean = 0;
        // The flag is part of the loop condition, so without mean removal the loop does not run
        // and the mean stays 0.
        for (uint32_t n = 0; n < samples && r.mean_removal; ++n)
            mean += chirp[n] / double(samples);
        // The sum runs over the real samples while the angle uses the transform size. That equals
        // zero padding, as padded samples would add nothing.
        for (uint32_t b = 0; b < bins; ++b)
            for (uint32_t n = 0; n < samples; ++n)
                spectra[size_t(m) * bins + b] +=
                    (chirp[n] - mean) * wr[n] * std::polar(1.0, -2 * kPi * b * n / r.fft_size);
    }
    // Dividing by samples * chirps undoes the gain of the two sums, and the 2 restores the half of
    // a real tone that sits at the negative frequency. An amplitude of 0.2 therefore comes out as
    // 0.2.
    const double magFactor = 2.0 / (double(samples) * chirps);
    std::vector<double> map(size_t(bins) * dn);
    for (uint32_t b = 0; b < bins; ++b)
    {
        // The mean over chirps is taken for each range bin before the Doppler window is applied.
        // Windowing first would weight the chirps unequally and leave part of a static target
        // behind.
        Complex mean = 0;
        for (uint32_t m = 0; m < chirps && d.mean_removal; ++m)
            mean += spectra[size_t(m) * bins + b] / double(chirps);
        for (uint32_t j = 0; j < dn; ++j)
        {
            Complex y = 0;
            for (uint32_t m = 0; m < chirps; ++m)
                y += (spectra[size_t(m) * bins + b] - mean) * wd[m] * std::polar(1.0, -2 * kPi * j * m / dn);
            // Rotates zero speed to column dn / 2, for odd sizes too. With dn = 9, j = 0 goes to
            // column 4 and j = 5, which stands for -4, goes to column 0. The threshold is applied
            // here, before the division by the peak.
            map[size_t(b) * dn + (j + dn / 2) % dn] =
                std::max(std::abs(y) * magFactor, double(cfg.threshold));
        }
    }
    // Every cell was raised to the threshold, so with a positive threshold the peak cannot be 0
    // and the division is defined even for an empty scene.
    const double peak = *std::max_element(map.begin(), map.end());
    for (double& v : map)
        v /= peak;
    return map;
}

// The map against its plain computation over sizes that are odd, not powers
// of two, zero padded or not, with and without mean removal, in every
// output scale: every cell within 2e-6 of the maximum (float transforms'
// rounding), the decibels also within 1e-4 dB (3e-5 of the cell).
TEST_F(KitSpectrum, RangeDopplerMapMatchesItsPlainComputation)
{
    struct Case
    {
        uint32_t samples, rangeFft, chirps, dopplerFft;
        bool meanRemoval;
        float threshold;
    };
    // An odd range transform drops its half bin: 17 points give 8 rows. The last case is the
    // smallest, one sample and one chirp, with a single range bin.
    const Case cases[] = {{128, 256, 64, 256, true, 1e-6f}, {17, 17, 9, 9, false, 1e-9f},
                          {31, 64, 13, 40, true, 1e-6f},    {20, 50, 7, 33, true, 1e-3f},
                          {96, 96, 48, 48, false, 1e-7f},   {1, 2, 1, 2, false, 1e-6f}};
    for (const Case& c : cases)
    {
        RealMatrix frame(c.chirps, c.samples);
        // Positions are fractions of the frame size, so the same scene fits every case and mostly
        // falls between bins.
        addTarget(frame, 0.31 * c.samples, 0.27 * c.chirps, 0.2);
        addTarget(frame, 0.12 * c.samples, -0.15 * c.chirps, 0.004);
        addTarget(frame, 0.4 * c.samples, 0, 0.5);
        // Adds a constant and a small repeating pattern of 0 to 0.1, so cells away from the
        // targets hold something to compare. It is computed, not random, so a failure can be
        // repeated.
        for (uint32_t m = 0; m < c.chirps; ++m)
            for (uint32_t n = 0; n < c.samples; ++n)
                frame.at(m, n) += 0.5f + 0.01f * float((m * 7 + n * 13) % 11);
        // Built by hand instead of with rdmConfig, whose Blackman-Harris and Chebyshev windows the
        // reference does not compute.
        qdx_RDM_Config_t cfg{};
        cfg.threshold = c.threshold;
        cfg.range_fft_config =
            stage(QDX_MATH_FFT_TYPE_R2C, c.rangeFft, QDX_MATH_WINDOW_HANNING, c.samples, true, c.meanRemoval);
        cfg.doppler_fft_config = stage(QDX_MATH_FFT_TYPE_C2C, c.dopplerFft, QDX_MATH_WINDOW_HAMMING, c.chirps,
                                       true, c.meanRemoval);
        const std::vector<double> expected = referenceMap(frame, cfg);
        for (uint32_t scale : {QDX_MATH_SCALE_TYPE_LINEAR, QDX_MATH_SCALE_TYPE_DECIBEL_10LOG,
                               QDX_MATH_SCALE_TYPE_DECIBEL_20LOG})
        {
            cfg.output_scale_type = scale;
            qdx_RDM_s* rdm = qdx_rangedopplermap_create(&cfg);
            ASSERT_NE(rdm, nullptr);
            // A row stride wider than the row: cells past each row stay untouched.
            const uint32_t bins = c.rangeFft / 2, stride = c.dopplerFft + 3;
            std::vector<float> out(size_t(bins) * stride, -7.0f);
            qdx_Matrix_R_s map{out.data(), bins, c.dopplerFft, stride, 0};
            qdx_rangedopplermap_run(rdm, &frame.m, &map);
            qdx_rangedopplermap_destroy(rdm);
            ASSERT_EQ(qdx_error_get(), 0u);
            // Only the decibel scales use this factor. A cell of -20 on the 20log scale is turned
            // back into 0.1 before it is compared.
            const double factor = scale == QDX_MATH_SCALE_TYPE_DECIBEL_10LOG ? 10 : 20;
            for (uint32_t b = 0; b < bins; ++b)
            {
                for (uint32_t j = 0; j < c.dopplerFft; ++j)
                {
                    const double want = expected[size_t(b) * c.dopplerFft + j];
                    const float got = out[size_t(b) * stride + j];
                    // Decibels are compared as the linear cells they stand for.
                    const double linear =
                        scale == QDX_MATH_SCALE_TYPE_LINEAR ? got : std::pow(10.0, got / factor);
                    // The tolerance has a fixed part for rounding noise from strong cells and a
                    // relative part for the logarithm. Below about 0.067 of the maximum the fixed
                    // part is the larger one.
                    ASSERT_NEAR(linear, want, 2e-6 + 3e-5 * want)
                        << c.samples << " " << c.chirps << " scale " << scale << " bin " << b << " col " << j;
                }
                for (uint32_t j = c.dopplerFft; j < stride; ++j)
                    ASSERT_EQ(out[size_t(b) * stride + j], -7.0f);
            }
        }
    }
}

TEST_F(KitSpectrum, RangeDopplerMapChecks)
{
    qdx_RDM_Config_t cfg = rdmConfig(16, 16, 8, 8, true, 20);
    // The Doppler transform works on the complex range spectra, so a real-input type makes no
    // sense there and create must refuse it.
    cfg.doppler_fft_config.fft_type = QDX_MATH_FFT_TYPE_R2C;
    EXPECT_EQ(qdx_rangedopplermap_create(&cfg), nullptr);
    EXPECT_EQ(qdx_error_get_and_clear(), QDX_ERROR_INVALID_CONFIG) << "complex Doppler input";
    cfg = rdmConfig(16, 16, 8, 8, true, 20);
    qdx_RDM_s* rdm = qdx_rangedopplermap_create(&cfg);
    ASSERT_NE(rdm, nullptr);
    // The handle expects 8 chirps of 16 samples and a map of 8 range bins by 8 Doppler bins. Each
    // wrong matrix differs in one dimension only.
    RealMatrix frame(8, 16), wrongFrame(9, 16), map(8, 8), wrongMap(8, 16);
    qdx_rangedopplermap_run(rdm, &wrongFrame.m, &map.m);
    EXPECT_EQ(qdx_error_get_and_clear(), QDX_ERROR_NUMERICAL);
    qdx_rangedopplermap_run(rdm, &frame.m, &wrongMap.m);
    EXPECT_EQ(qdx_error_get_and_clear(), QDX_ERROR_NUMERICAL);
    qdx_rangedopplermap_run(rdm, &frame.m, nullptr);
    EXPECT_EQ(qdx_error_get_and_clear(), QDX_ERROR_NULL_POINTER);
    qdx_rangedopplermap_run(rdm, &frame.m, &map.m); // all-zero frame
    EXPECT_EQ(qdx_error_get(), 0u);
    // With no signal every cell is raised to the threshold, which is then also the maximum. The
    // ratio is 1, so the whole map reads 0 dB rather than minus infinity or NaN.
    for (float v : map.data)
        EXPECT_FLOAT_EQ(v, 0.0f);
    qdx_rangedopplermap_destroy(rdm);
}

TEST_F(KitSpectrum, FailedCreatesReleaseEverything)
{
    const qdx_RS_Config_t rs =
        rsConfig(stage(QDX_MATH_FFT_TYPE_R2C, 64, QDX_MATH_WINDOW_CHEBYSHEV, 48, true, true, 60.0f));
    const qdx_RDM_Config_t rdm = rdmConfig(16, 32, 8, 16, true, 20);
    // Each creator makes one handle, destroys it and reports whether there was one. The result is
    // tested after the destroy, so only the pointer value is compared and the handle is not used.
    const std::function<bool()> creators[] = {
        [&]
        {
            auto* h = qdx_rangespectrum_create(&rs);
            qdx_rangespectrum_destroy(h);
            return h != nullptr;
        },
        [&]
        {
            auto* h = qdx_rangedopplermap_create(&rdm);
            qdx_rangedopplermap_destroy(h);
            return h != nullptr;
        },
    };
    for (const auto& create : creators)
    {
        qdx_test::expectFailedCreatesReleaseEverything(create);
    }
}

// --- axes ---

TEST_F(KitSpectrum, AxesFollowTheirFormulas)
{
    struct Case
    {
        const char* name;
        std::function<void(qdx_Math_Axis_Spec_s*)> call;
        // The range step is 3e8 / (2 * 1e9) = 0.15, halved to 0.075 because 128 samples are padded
        // to 256. The speed step is 0.005 / (2 * 64 * 5e-4) = 0.078125. An even size reaches one
        // step further down than up, while 5 points are symmetric from -2 to 2.
        double min, max, step;
    } cases[] = {
        {"range", [](qdx_Math_Axis_Spec_s* a) { qdx_math_get_range_axis(1, 256, 128, 1e9f, a); }, 0.0,
         127 * 0.075, 0.075},
        {"range in cm", [](qdx_Math_Axis_Spec_s* a) { qdx_math_get_range_axis(100, 128, 128, 1e9f, a); }, 0.0,
         63 * 15.0, 15.0},
        {"frequency", [](qdx_Math_Axis_Spec_s* a) { qdx_math_get_frequency_axis(1, 256, 2000, a); }, 0.0,
         127 * 7.8125, 7.8125},
        {"speed", [](qdx_Math_Axis_Spec_s* a) { qdx_math_get_speed_axis(1, 64, 60e9f, 5e-4f, a); },
         -32 * 0.078125, 31 * 0.078125, 0.078125},
        {"speed odd", [](qdx_Math_Axis_Spec_s* a) { qdx_math_get_speed_axis(1, 5, 60e9f, 5e-4f, a); }, -2.0,
         2.0, 1.0},
    };
    for (const Case& c : cases)
    {
        qdx_Math_Axis_Spec_s axis{};
        c.call(&axis);
        EXPECT_EQ(qdx_error_get(), 0u) << c.name;
        // The range and frequency axes start at 0, where a tolerance relative to the minimum would
        // be 0, so the step serves as the measure.
        EXPECT_NEAR(axis.min, c.min, 1e-4 * std::fabs(c.step)) << c.name;
        EXPECT_NEAR(axis.max, c.max, 1e-4 * std::fabs(c.max)) << c.name;
        EXPECT_NEAR(axis.step, c.step, 1e-5 * c.step) << c.name;
    }
}

TEST_F(KitSpectrum, AxesRejectDegenerateInput)
{
    const std::function<void(qdx_Math_Axis_Spec_s*)> calls[] = {
        [](qdx_Math_Axis_Spec_s* a) { qdx_math_get_range_axis(1, 1, 128, 1e9f, a); },
        [](qdx_Math_Axis_Spec_s* a) { qdx_math_get_range_axis(1, 256, 0, 1e9f, a); },
        [](qdx_Math_Axis_Spec_s* a) { qdx_math_get_range_axis(1, 256, 128, 0.0f, a); },
        [](qdx_Math_Axis_Spec_s* a) { qdx_math_get_frequency_axis(1, 256, 0.0f, a); },
        [](qdx_Math_Axis_Spec_s* a) { qdx_math_get_frequency_axis(0, 256, 1e6f, a); },
        [](qdx_Math_Axis_Spec_s* a) { qdx_math_get_speed_axis(1, 64, NAN, 5e-4f, a); },
        [](qdx_Math_Axis_Spec_s* a) { qdx_math_get_speed_axis(1, 64, 60e9f, -1.0f, a); },
    };
    for (const auto& call : calls)
    {
        // The preset values show whether a refused call wrote to the axis: the step has to be 3
        // afterwards.
        qdx_Math_Axis_Spec_s axis{1, 2, 3};
        qdx_error_get_and_clear();
        call(&axis);
        EXPECT_EQ(qdx_error_get(), QDX_ERROR_INVALID_CONFIG);
        EXPECT_FLOAT_EQ(axis.step, 3.0f);
    }
    // A missing output is reported with its own code, distinct from the one for bad numbers.
    qdx_math_get_frequency_axis(1, 256, 1e6f, nullptr);
    EXPECT_EQ(qdx_error_get_and_clear(), QDX_ERROR_NULL_POINTER);
}

} // namespace
