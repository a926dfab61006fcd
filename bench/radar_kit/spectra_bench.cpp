// Per-frame spectra of the largest default FMCW configuration (128 samples,
// 64 chirps; range FFT 256, Doppler FFT 256 as the plug-in's settings make
// them) through the radar kit, against bare FFTW plans doing only the
// transforms of the same sizes. The ratio kit / bare is printed at the end.
#include "../BenchReporter.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "qdx/error.h"
#include "qdx/range_doppler_map.h"
#include "qdx/range_spectrum.h"

namespace
{

// Times the radar kit's range spectrum and range-Doppler map against FFTW plans of the same sizes,
// then prints kit time over bare time for both. The kit benchmarks share one synthetic frame from
// makeFrame and build their FFT settings with stage; the bare ones run plans owned by
// BareTransforms. main adds repetition flags when it gets no arguments, runs everything through
// the reporter, and looks the medians up by benchmark name. A renamed benchmark must therefore
// also be renamed in main's printRatio calls.
constexpr uint32_t kSamples = 128, kChirps = 64, kRangeFft = 256, kDopplerFft = 256;

// Two tones on a 0.5 offset, so samples stay within about 0.35 to 0.65. At FFT size 256 they fall
// near range bins 12 (0.3 * 256 / 2π) and 29, and their phases turn in opposite directions from
// chirp to chirp. Row m holds chirp m, the layout the kit benchmarks describe in their input
// matrix.
std::vector<float> makeFrame()
{
    std::vector<float> frame(size_t(kSamples) * kChirps);
    for (uint32_t m = 0; m < kChirps; ++m)
        for (uint32_t n = 0; n < kSamples; ++n)
            frame[m * kSamples + n] =
                0.5f + 0.1f * std::cos(0.3f * n + 0.2f * m) + 0.05f * std::cos(0.71f * n - 0.5f * m);
    return frame;
}

// Shared by the range and Doppler stages, so both get mean removal and a normalized window. The
// window length is the number of real samples, not the FFT size: 128 against 256 for range, 64
// against 256 for Doppler.
qdx_PPFFT_Config_t stage(uint32_t type, uint32_t fft, uint32_t window, uint32_t windowType, float attenuation)
{
    qdx_PPFFT_Config_t c{};
    c.fft_type = type;
    c.fft_size = fft;
    c.mean_removal = 1;
    c.window = qdx_Window_Config_t{windowType, window, attenuation, 1.0f};
    c.is_normalized_window = 1;
    return c;
}

// Bare transforms: the range FFTs of all chirps, and for the map also the
// Doppler FFTs of all kept range bins.
struct BareTransforms
{
    // The member initializers allocate before the constructor body runs, so the plans there can be
    // made on valid buffers. A real FFT of 256 points gives 129 complex bins, hence the + 1 for
    // each chirp.
    float* real = fftwf_alloc_real(size_t(kRangeFft) * kChirps);
    fftwf_complex* spectrum = fftwf_alloc_complex(size_t(kRangeFft / 2 + 1) * kChirps);
    // Holds 128 rows of 256 points: the 129th range bin is not transformed. This input is separate
    // from the range output, so the Doppler plan runs on its own constant data and no transpose is
    // timed.
    fftwf_complex* doppler = fftwf_alloc_complex(size_t(kDopplerFft) * (kRangeFft / 2));
    fftwf_complex* dopplerOut = fftwf_alloc_complex(size_t(kDopplerFft) * (kRangeFft / 2));
    fftwf_plan range, dopplerPlan;
    BareTransforms()
    {
        const int n = int(kRangeFft), d = int(kDopplerFft);
        // Each chirp is contiguous: inputs lie 256 floats apart and outputs 129 bins apart. These
        // distances must agree with the allocations above.
        range = fftwf_plan_many_dft_r2c(1, &n, int(kChirps), real, nullptr, 1, n, spectrum, nullptr, 1,
                                        n / 2 + 1, FFTW_ESTIMATE);
        dopplerPlan = fftwf_plan_many_dft(1, &d, int(kRangeFft / 2), doppler, nullptr, 1, d, dopplerOut,
                                          nullptr, 1, d, FFTW_FORWARD, FFTW_ESTIMATE);
        // Filled after planning, since FFTW planning may overwrite its arrays under other flags
        // than FFTW_ESTIMATE. Both transforms are out of place and keep their input, so each
        // iteration works on the same data.
        for (size_t i = 0; i < size_t(kRangeFft) * kChirps; ++i)
            real[i] = float(i % 17) * 0.01f;
        for (size_t i = 0; i < size_t(kDopplerFft) * (kRangeFft / 2); ++i)
            doppler[i][0] = doppler[i][1] = 0.1f;
    }
    ~BareTransforms()
    {
        fftwf_destroy_plan(range);
        fftwf_destroy_plan(dopplerPlan);
        fftwf_free(real);
        fftwf_free(spectrum);
        fftwf_free(doppler);
        fftwf_free(dopplerOut);
    }
};

// Setup and planning stay outside the loop; one execute call covers all 64 chirps.
void BM_BareRangeFfts(benchmark::State& state)
{
    BareTransforms bare;
    for (auto _ : state)
    {
        fftwf_execute(bare.range);
        benchmark::DoNotOptimize(bare.spectrum[1][0]);
    }
}

void BM_KitRangeSpectrum(benchmark::State& state)
{
    qdx_RS_Config_t cfg{};
    cfg.threshold = 1e-6f;
    cfg.output_scale_type = QDX_MATH_SCALE_TYPE_DECIBEL_20LOG;
    cfg.fft_config = stage(QDX_MATH_FFT_TYPE_R2C, kRangeFft, kSamples, QDX_MATH_WINDOW_BLACKMAN_HARRIS, 0);
    cfg.num_chirps = kChirps;
    qdx_RS_s* rs = qdx_rangespectrum_create(&cfg);
    if (!rs)
    {
        state.SkipWithError(qdx_error_text(qdx_error_get()));
        return;
    }
    // The output is one vector of 128 bins for the whole frame, not one per chirp.
    std::vector<float> frame = makeFrame(), out(kRangeFft / 2);
    qdx_Matrix_R_s in{frame.data(), kChirps, kSamples, kSamples, 0};
    qdx_Vector_R_s v{out.data(), kRangeFft / 2, 1, 0};
    // Drops an error left by earlier calls, so that the check after the loop speaks for this
    // benchmark's runs. Checking once after the loop also keeps the check out of the measured
    // time.
    qdx_error_get_and_clear();
    for (auto _ : state)
    {
        qdx_rangespectrum_run_r(rs, &in, &v);
        benchmark::DoNotOptimize(out[3]);
    }
    if (qdx_error_get() != 0)
        state.SkipWithError(qdx_error_text(qdx_error_get()));
    qdx_rangespectrum_destroy(rs);
}

void BM_BareRangeAndDopplerFfts(benchmark::State& state)
{
    BareTransforms bare;
    for (auto _ : state)
    {
        fftwf_execute(bare.range);
        fftwf_execute(bare.dopplerPlan);
        benchmark::DoNotOptimize(bare.dopplerOut[1][0]);
    }
}

// Follows the same steps as BM_KitRangeSpectrum, with a second FFT stage across the chirps. Its
// bare counterpart executes both plans in each iteration.
void BM_KitRangeDopplerMap(benchmark::State& state)
{
    qdx_RDM_Config_t cfg{};
    cfg.threshold = 1e-6f;
    cfg.output_scale_type = QDX_MATH_SCALE_TYPE_DECIBEL_20LOG;
    cfg.range_fft_config =
        stage(QDX_MATH_FFT_TYPE_R2C, kRangeFft, kSamples, QDX_MATH_WINDOW_BLACKMAN_HARRIS, 0);
    cfg.doppler_fft_config =
        stage(QDX_MATH_FFT_TYPE_C2C, kDopplerFft, kChirps, QDX_MATH_WINDOW_CHEBYSHEV, 100);
    qdx_RDM_s* rdm = qdx_rangedopplermap_create(&cfg);
    if (!rdm)
    {
        state.SkipWithError(qdx_error_text(qdx_error_get()));
        return;
    }
    std::vector<float> frame = makeFrame(), out(size_t(kRangeFft / 2) * kDopplerFft);
    qdx_Matrix_R_s in{frame.data(), kChirps, kSamples, kSamples, 0};
    // One row per range bin and one column per Doppler bin: 128 x 256 = 32768 floats.
    qdx_Matrix_R_s map{out.data(), kRangeFft / 2, kDopplerFft, kDopplerFft, 0};
    qdx_error_get_and_clear();
    for (auto _ : state)
    {
        qdx_rangedopplermap_run(rdm, &in, &map);
        benchmark::DoNotOptimize(out[3]);
    }
    if (qdx_error_get() != 0)
        state.SkipWithError(qdx_error_text(qdx_error_get()));
    qdx_rangedopplermap_destroy(rdm);
}

BENCHMARK(BM_BareRangeFfts);
BENCHMARK(BM_KitRangeSpectrum);
BENCHMARK(BM_BareRangeAndDopplerFfts);
BENCHMARK(BM_KitRangeDopplerMap);

// The ratio of the kit's medians to the bare transforms', goal beside.
void printRatio(const bench::Reporter& reporter, const char* label, const char* kit, const char* bare)
{
    // Both medians must be in the same time unit, since only their quotient is printed: 130
    // against 100 gives 1.30. The target is only text in the output; nothing here compares the
    // ratio with it.
    const double k = reporter.median(kit), b = reporter.median(bare);
    if (reporter.have(k, b, std::string("the ratio ") + label))
        std::printf("ratio %s: %.2f (target <= 1.30)\n", label, k / b);
}

} // namespace

int main(int argc, char** argv)
{
    // Shared machines drift: by default the kit and bare runs are repeated
    // interleaved in random order and compared by their medians.
    std::vector<char*> args(argv, argv + argc);
    // These strings must outlive Initialize, because args holds pointers into their buffers.
    std::string repetitions = "--benchmark_repetitions=9";
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    std::string aggregates = "--benchmark_report_aggregates_only=true";
    // Any argument at all turns off all three defaults, so a caller passing only a filter must
    // also pass repetitions to get repeated runs.
    if (argc == 1)
    {
        args.push_back(repetitions.data());
        args.push_back(interleave.data());
        args.push_back(aggregates.data());
    }
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    bench::Reporter reporter;
    bench::runBenchmarks(reporter);
    printRatio(reporter, "range spectrum / bare range FFTs", "BM_KitRangeSpectrum", "BM_BareRangeFfts");
    printRatio(reporter, "range-Doppler map / bare range and Doppler FFTs", "BM_KitRangeDopplerMap",
               "BM_BareRangeAndDopplerFfts");
    benchmark::Shutdown();
    return bench::exitCode();
}
