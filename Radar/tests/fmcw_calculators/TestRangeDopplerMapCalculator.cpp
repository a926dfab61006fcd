// The range-Doppler map calculator on synthetic frames of a known target.

#include "CalculatorTestSupport.h"

#include <Radar/Common/Config/MathAxis.h>
#include <Radar/FMCW/Common/Config/RangeDopplerUserSettings.h>
#include <Radar/FMCW/StandardMode/RadarRangeDopplerMapCalculator.h>

#include <cmath>

using namespace CalculatorTest;

namespace
{
constexpr uint32_t kSamples = 64;
constexpr uint32_t kChirps = 32;
constexpr uint64_t kBandwidthHz = 200000000; // range bin = c / 2B = 0.75 m
// With 32 chirps this gives a speed bin of wavelength / (2 * 32 * 0.0005 s) = 4.955 mm / 0.032 s,
// about 0.155 m/s.
constexpr float kPrtS = 0.0005f;
constexpr float kCenterHz = 60.5e9f;
constexpr double kLight = 299792458.0;
constexpr double kPi = 3.14159265358979323846;

// Fixture for a calculator fed without a board. make() creates it from `settings` and lets it
// write the axes `speed` and `range`, frame() builds a target with known range and speed cycles,
// and peak() finds the strongest cell of the resulting map. A test turns that cell into metres and
// m/s with the written axes and compares it with the physics of the target.
class RangeDopplerMapCalculator : public ::testing::Test
{
protected:
    RangeDopplerMapCalculator() { settings.setNumSamples(kSamples, kChirps); }

    // The bandwidth is a parameter so that a test can ask for a refused value such as 0.
    std::unique_ptr<RadarRangeDopplerMapCalculator> make(uint64_t bandwidthHz = kBandwidthHz)
    {
        return RadarRangeDopplerMapCalculator::create(broker, settings, &speed, &range, bandwidthHz, kPrtS,
                                                      kCenterHz);
    }

    // Every matrix holds a target `cycles` range cycles per chirp whose
    // phase grows by 2 pi dopplerBins / chirps from chirp to chirp; matrix a
    // has it at a different range so that the antenna choice shows.
    SharedFrame frame(uint8_t matrices, int cycles, int dopplerBins)
    {
        // The samples lie between 0.2 and 0.8 around a constant 0.5. With 8 cycles the phase grows
        // by 2 pi * 8 / 64 = pi / 4 per sample, and with 5 Doppler bins by 2 pi * 5 / 32 per
        // chirp. Rows are addressed through the stride, because it may be larger than the number
        // of samples.
        auto made = broker.createFrame(matrices, kChirps, kSamples);
        for (uint8_t a = 0; a < matrices; ++a)
            for (uint32_t c = 0; c < kChirps; ++c)
                for (uint32_t s = 0; s < kSamples; ++s)
                    made->mat[a].data[c * made->mat[a].stride + s] =
                        static_cast<float>(0.5 + 0.3 * std::cos(2.0 * kPi * (cycles + 4 * a) * s / kSamples +
                                                                2.0 * kPi * dopplerBins * c / kChirps));
        return made;
    }

    static std::pair<uint32_t, uint32_t> peak(const qdx_Matrix_R_s& map)
    {
        // The strict comparison below keeps the first of equal cells, so a flat map gives (0, 0).
        // Rows are range cells and columns are speed cells.
        std::pair<uint32_t, uint32_t> best{0, 0};
        for (uint32_t r = 0; r < map.rows; ++r)
            for (uint32_t c = 0; c < map.cols; ++c)
                if (map.data[r * map.stride + c] > map.data[best.first * map.stride + best.second])
                    best = {r, c};
        return best;
    }

    // Declared before the broker, which takes its address on construction.
    TestQdx sdk;
    Broker broker{&sdk};
    RangeDopplerUserSettings settings;
    MathAxis speed;
    MathAxis range;
};
} // namespace

TEST_F(RangeDopplerMapCalculator, PeakLiesInTheTargetsRangeAndSpeedCellsOfTheWrittenAxes)
{
    auto calculator = make();
    ASSERT_TRUE(calculator);
    // The FFT sizes are read back because they may exceed the frame's 64 samples and 32 chirps;
    // the checks below hold for such padded transforms too.
    const uint32_t rangeFft = calculator->config().range_fft_config.fft_size;
    const uint32_t dopplerFft = calculator->config().doppler_fft_config.fft_size;
    ASSERT_GE(rangeFft, kSamples);
    ASSERT_GE(dopplerFft, kChirps);

    // Physical values of the synthetic target.
    const int cycles = 8, dopplerBins = 5;
    const double targetRange = cycles * kLight / (2.0 * kBandwidthHz);                       // 6 m
    // 5 * 4.955 mm / 0.032 s is about 0.774 m/s.
    const double targetSpeed = dopplerBins * (kLight / kCenterHz) / (2.0 * kChirps * kPrtS); // receding

    // The steps scale the peak's cell and serve as the tolerance below, so a zero step would make
    // those comparisons meaningless.
    ASSERT_GT(range.step(), 0.0f);
    ASSERT_GT(speed.step(), 0.0f);
    EXPECT_LT(speed.min(), 0.0f); // the axes span receding and approaching targets
    EXPECT_GT(speed.max(), 0.0f);

    const auto map = calculator->processData(frame(2, cycles, dopplerBins), 0);
    ASSERT_TRUE(map);
    // The spectrum of real samples is mirrored, so half of the range FFT carries everything. Along
    // the chirps both signs of speed matter and all columns stay.
    EXPECT_EQ(map->rows, rangeFft / 2);
    EXPECT_EQ(map->cols, dopplerFft);
    const auto [row, column] = peak(*map);
    EXPECT_NEAR(row * range.step(), targetRange, range.step());
    // Zero speed lies in the middle column. With a Doppler FFT of 32, bin 5 belongs in column 16 +
    // 5 = 21, and 5 steps of 0.155 m/s give the 0.774 m/s.
    EXPECT_NEAR((static_cast<double>(column) - dopplerFft / 2.0) * speed.step(), targetSpeed, speed.step());

    // The second matrix holds the target four range bins further out.
    const auto second = calculator->processData(frame(2, cycles, dopplerBins), 1);
    ASSERT_TRUE(second);
    // Matrix 1 holds 8 + 4 = 12 cycles, about 9 m. A map made from matrix 0 by mistake would show
    // 6 m and fail.
    EXPECT_NEAR(peak(*second).first * range.step(), targetRange + 4 * kLight / (2.0 * kBandwidthHz),
                range.step());
}

TEST_F(RangeDopplerMapCalculator, BadFramesAndAntennasGiveNoMap)
{
    auto calculator = make();
    ASSERT_TRUE(calculator);
    // Valid antennas of this frame are 0 and 1, so 2 is the first index past the end.
    const SharedFrame two = frame(2, 8, 0);
    const std::shared_ptr<qdx_Frame_R_t> empty(new qdx_Frame_R_t{0, nullptr});
    struct Case
    {
        const char* name;
        SharedFrame frame;
        int antenna;
    };
    for (const Case& c : {Case{"null frame", SharedFrame(), 0}, Case{"no matrices", empty, 0},
                          Case{"antenna = matrices", two, 2}, Case{"negative antenna", two, -1}})
    {
        LogCapture log;
        EXPECT_EQ(calculator->processData(c.frame, c.antenna), nullptr) << c.name;
        EXPECT_TRUE(log.contains(
            QtCriticalMsg,
            QStringLiteral("Cannot calculate Range Doppler Map. Cannot get input data. Data is NULL")))
            << c.name;
    }

    LogCapture log;
    // Antenna 1 is valid, so the input check passes and the refusal comes from the run, with its
    // own log line.
    sdk.failRun = true;
    EXPECT_EQ(calculator->processData(two, 1), nullptr);
    EXPECT_TRUE(log.contains(QtCriticalMsg,
                             QStringLiteral("Failed to calculate Range Doppler Map data run refused")));
}

TEST_F(RangeDopplerMapCalculator, RefusedCreationsGiveNoCalculatorAndReleaseTheHandle)
{
    struct Case
    {
        const char* name;
        bool failCreate, failRangeAxis, failSpeedAxis, nullAxis;
        uint64_t bandwidthHz;
        const char* logged; // null: no log line at critical level
    };
    const Case cases[] = {
        {"create refused", true, false, false, false, kBandwidthHz,
         "Cannot create Range Doppler Map handle: create refused"},
        {"bandwidth 0", false, false, false, false, 0, nullptr},
        {"no axis", false, false, false, true, kBandwidthHz, nullptr},
        {"range axis refused", false, true, false, false, kBandwidthHz,
         "Cannot calculate Range Axis for Doppler Map: range axis refused"},
        {"speed axis refused", false, false, true, false, kBandwidthHz,
         "Cannot calculate Speed Axis for Doppler Map: speed axis refused"},
    };
    for (const Case& c : cases)
    {
        sdk.failCreate = c.failCreate;
        sdk.failRangeAxis = c.failRangeAxis;
        sdk.failSpeedAxis = c.failSpeedAxis;
        // The flags and counters are set anew for each case; otherwise a refusal or a count of the
        // case before would leak into this one.
        sdk.created = sdk.destroyed = 0;
        LogCapture log;
        // make() passes the fixture's range axis, so the case without an axis has to call create()
        // itself.
        std::unique_ptr<RadarRangeDopplerMapCalculator> calculator =
            c.nullAxis ? RadarRangeDopplerMapCalculator::create(broker, settings, &speed, nullptr,
                                                                c.bandwidthHz, kPrtS, kCenterHz)
                       : make(c.bandwidthHz);
        EXPECT_EQ(calculator, nullptr) << c.name;
        // A refused creation counts 0 on both sides. When an axis is refused after the handle was
        // made, the handle has to be released again, 1 on both sides.
        EXPECT_EQ(sdk.destroyed, sdk.created) << c.name;
        if (c.logged)
            EXPECT_TRUE(log.contains(QtCriticalMsg, QString::fromLatin1(c.logged))) << c.name;
        else
            EXPECT_FALSE(log.contains(QtCriticalMsg, QStringLiteral("Axis"))) << c.name;
    }
}

TEST_F(RangeDopplerMapCalculator, HandleIsDestroyedOnceWithTheCalculatorAndAFailureIsLogged)
{
    auto calculator = make();
    ASSERT_TRUE(calculator);
    EXPECT_EQ(sdk.destroyed, 0);
    sdk.failDestroy = true;
    // Has to exist before reset(), since the error is logged while the calculator is being
    // destroyed.
    LogCapture log;
    calculator.reset();
    EXPECT_EQ(sdk.destroyed, 1);
    EXPECT_TRUE(log.contains(QtCriticalMsg,
                             QStringLiteral("Cannot destroy Range Doppler Map handle: destroy refused")));
}
