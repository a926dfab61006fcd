// Connecting the simulated ZD5200 board, acquiring into the charts,
// throttled chart updates, the spectrum axis and applying configurations.

#include "ZD52SModeFixture.h"

#include "../QtPrinting.h"
#include <Radar/Common/Config/RangeSpectrumUserSettings.h>

#include <QRegularExpression>

#include <cmath>

namespace
{
// The frequency axis in kHz of an FFT of `fftSize` points at 1 / prt.
void expectAxis(MathAxis* axis, float prt, uint32_t fftSize, const char* which)
{
    const double step = 1.0 / prt / fftSize / 1000.0;
    EXPECT_NEAR(axis->min(), 0.0, 1e-9) << which;
    EXPECT_NEAR(axis->step(), step, step * 1e-4) << which;
    EXPECT_NEAR(axis->max(), (fftSize / 2 - 1) * step, step * 1e-2) << which;
}
} // namespace

TEST_F(ZD52SInHost, ConnectAcquireIntoTheChartsAndDisconnect)
{
    std::vector<bool> connectedWhenSignalled;
    QObject context;
    QObject::connect(view(), &ZD52SView::isConnectedChanged, &context,
                     [this, &connectedWhenSignalled]
                     { connectedWhenSignalled.push_back(view()->isConnected()); });

    ASSERT_TRUE(connectBoard());
    EXPECT_TRUE(coordinator()->isConnected());
    EXPECT_TRUE(coordinator()->isAcquisitionActive());
    EXPECT_TRUE(m_harness->isConnected("Radar"));
    EXPECT_EQ(coordinator()->uuid(), m_uuid);
    EXPECT_EQ(coordinator()->shieldType(), 1025);
    // The view reports the coordinator's new state when it signals.
    EXPECT_EQ(connectedWhenSignalled, std::vector<bool>{true});

    // The board's information reaches the mode and its configuration copies.
    EXPECT_EQ(view()->deviceInfo()->deviceName(), "ZD5200");
    EXPECT_EQ(gui()->deviceInfo()->deviceName(), "ZD5200");
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^ZD5200_Settings_\\d{8}-\\d{6}\\.json$"))
                    .match(view()->suggestGeneralConfigFileName())
                    .hasMatch())
        << view()->suggestGeneralConfigFileName().toStdString();

    const int samples = applied()->frame().numOfSamples();
    ASSERT_GT(samples, 0);
    ASSERT_TRUE(waitForFrames(3));
    ASSERT_TRUE(waitForChartUpdates());

    // Time domain: I and Q of the first pulse, x = 1 .. N, values in [-1, 1].
    EXPECT_EQ(view()->getChartData(Constants::Chart::TimeDomain)->seriesCount(), 2);
    const std::vector<QPointF> i = timeDomain(0);
    const std::vector<QPointF> q = timeDomain(1);
    ASSERT_EQ(i.size(), size_t(samples));
    ASSERT_EQ(q.size(), size_t(samples));
    bool iDiffersFromQ = false;
    for (int k = 0; k < samples; ++k)
    {
        EXPECT_DOUBLE_EQ(i[k].x(), k + 1.0);
        EXPECT_DOUBLE_EQ(q[k].x(), k + 1.0);
        EXPECT_LE(std::abs(i[k].y()), 1.0);
        EXPECT_LE(std::abs(q[k].y()), 1.0);
        iDiffersFromQ = iDiffersFromQ || i[k].y() != q[k].y();
    }
    EXPECT_TRUE(iDiffersFromQ);
    EXPECT_TRUE(timeDomain(2).empty());
    EXPECT_EQ(view()->getChartData(Constants::Chart::PresenceSensing), nullptr);

    // Frequency domain: the spectrum of the pulse over the axis from the
    // pulse repetition rate, in kHz; the same axis in both copies.
    const RangeSpectrumUserSettings& shared = *config()->userSettings()->rangeSpectrum();
    const uint32_t fftSize = shared.fftConfig()->size();
    const float prt = applied()->frame().pulseRepetitionTime();
    expectAxis(gui()->frequencyDomainAxis(), prt, fftSize, "gui");
    expectAxis(applied()->frequencyDomainAxis(), prt, fftSize, "device");
    const std::vector<QPointF> bins = spectrum();
    ASSERT_EQ(bins.size(), size_t(fftSize / 2));
    EXPECT_NEAR(bins.front().x(), 0.0, 1e-9);
    EXPECT_NEAR(bins.back().x(), gui()->frequencyDomainAxis()->max(), 1e-6);
    EXPECT_TRUE(points(view()->getChartData(Constants::Chart::FrequencyDomain), 1).empty());

    disconnectBoard();
    EXPECT_FALSE(coordinator()->isConnected());
    EXPECT_FALSE(coordinator()->isAcquisitionActive());
    EXPECT_FALSE(m_harness->isConnected("Radar"));
    EXPECT_FALSE(m_mode->device()->isConnected());
    EXPECT_EQ(openHandles(), 0u);
    EXPECT_EQ(connectedWhenSignalled, (std::vector<bool>{true, false}));
    // The configurations are back to their defaults.
    EXPECT_EQ(gui()->frame().numOfSamples(), 0);
    EXPECT_EQ(applied()->frame().numOfSamples(), 0);
    EXPECT_EQ(processing()->frameNumber(), 0);

    // The board can be taken again.
    ASSERT_TRUE(connectBoard());
    EXPECT_TRUE(waitForFrames(1));
}

TEST_F(ZD52SInHost, ChartsRefreshAtMostOncePerIntervalWhileEveryFrameCounts)
{
    // Far longer than the test waits: no chart update at all.
    coreSettings()->setMinimumRefreshInterval(600000);
    QSignalSpy charts(view(), &ZD52SView::chartsDataUpdated);
    QSignalSpy frames(view(), &ZD52SView::frameNumberChanged);
    ASSERT_TRUE(connectBoard());
    ASSERT_TRUE(waitForFrames(10));
    m_harness->processEvents(50);
    EXPECT_EQ(charts.count(), 0);
    // frameNumberChanged(0) at the start, then one per frame.
    EXPECT_GE(frames.count(), 11);
    EXPECT_EQ(frames.first().at(0).toInt(), 0);
    EXPECT_EQ(frames.at(1).at(0).toInt(), 1);
    EXPECT_EQ(frames.at(10).at(0).toInt(), 10);
    EXPECT_TRUE(timeDomain(0).empty());

    // No interval: the charts follow the frames.
    coreSettings()->setMinimumRefreshInterval(0);
    ASSERT_TRUE(waitForChartUpdates(3));
    EXPECT_FALSE(timeDomain(0).empty());
}

TEST_F(ZD52SInHost, ApplyingPausesARunningAcquisitionOnly)
{
    ASSERT_TRUE(connectBoard());
    ASSERT_TRUE(waitForFrames(3));
    QSignalSpy acquisition(coordinator(), &ZD52SCoordinator::isAcquisitionActiveChanged);
    QSignalSpy frameNumbers(view(), &ZD52SView::frameNumberChanged);

    gui()->frameParams()->setNumOfSamples(64);
    gui()->frameParams()->setPulseRepetitionTime(0.001f);
    EXPECT_TRUE(view()->revertApplyAvailable());
    ASSERT_TRUE(view()->applyGuiConfiguration());
    ASSERT_EQ(acquisition.count(), 2);
    EXPECT_FALSE(acquisition.at(0).at(0).toBool());
    EXPECT_TRUE(acquisition.at(1).at(0).toBool());
    EXPECT_TRUE(coordinator()->isAcquisitionActive());
    EXPECT_FALSE(view()->revertApplyAvailable());
    EXPECT_EQ(applied()->frame().numOfSamples(), 64);
    // The count starts again with the new run.
    ASSERT_FALSE(frameNumbers.isEmpty());
    EXPECT_EQ(frameNumbers.first().at(0).toInt(), 0);
    expectAxis(gui()->frequencyDomainAxis(), 0.001f,
               config()->userSettings()->rangeSpectrum()->fftConfig()->size(), "after apply");
    EXPECT_TRUE(m_harness->waitFor([this] { return timeDomain(1).size() == 64u; }, kWaitMs));

    // Stopped: applying leaves the acquisition stopped.
    ASSERT_TRUE(m_harness->stopAcquisition("Radar"));
    EXPECT_FALSE(coordinator()->isAcquisitionActive());
    acquisition.clear();
    view()->applyDefaultConfiguration();
    EXPECT_EQ(acquisition.count(), 0);
    EXPECT_FALSE(coordinator()->isAcquisitionActive());
    EXPECT_EQ(applied()->frame().numOfSamples(), 128);
    EXPECT_EQ(gui()->frame().numOfSamples(), 128);
}

TEST_F(ZD52SInHost, SpectrumFitsEverySampleCount)
{
    const RangeSpectrumUserSettings& shared = *config()->userSettings()->rangeSpectrum();
    const uint32_t sharedFftSize = shared.fftConfig()->size();
    const uint32_t sharedWindowSize = shared.fftConfig()->window()->size();
    ASSERT_TRUE(connectBoard());

    struct Case
    {
        uint16_t samples;
        uint32_t bins;
    };
    // The shared FFT size is 256: kept for 128 and 64 samples, the next
    // power of two for a count that is none.
    for (const Case c : {Case{128, 128}, Case{100, 64}, Case{64, 128}, Case{180, 128}})
    {
        gui()->frameParams()->setNumOfSamples(c.samples);
        ASSERT_TRUE(view()->applyGuiConfiguration()) << c.samples;
        ASSERT_TRUE(m_harness->waitFor([this, c] { return timeDomain(0).size() == c.samples; }, kWaitMs))
            << c.samples;
        ASSERT_TRUE(waitForChartUpdates());
        EXPECT_EQ(spectrum().size(), c.bins) << c.samples;
        expectAxis(gui()->frequencyDomainAxis(), applied()->frame().pulseRepetitionTime(), c.bins * 2,
                   "fitted axis");
    }
    // The shared settings stay as the user left them.
    EXPECT_EQ(shared.fftConfig()->size(), sharedFftSize);
    EXPECT_EQ(shared.fftConfig()->window()->size(), sharedWindowSize);
}
