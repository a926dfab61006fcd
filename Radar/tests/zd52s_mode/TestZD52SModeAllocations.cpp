// Heap allocations of the Doppler mode's acquisition thread, counted by the
// counting allocators linked into this program.
#include "ZD52SModeFixture.h"

#include <AllocationCounter.h>

#include <QThread>

#include <atomic>

namespace
{
constexpr int kWarmUp = 10;
constexpr int kCounted = 40;
} // namespace

class ZD52SAllocations : public ZD52SInHost
{
protected:
    // Allocations of the acquisition thread over kCounted frames, from the
    // frame signal of one frame to that of a later one, after a warm-up.
    long countOverFrames()
    {
        std::atomic<long> counted{-1};
        QObject scope;
        QThread* const gui = QThread::currentThread();
        const int first = processing()->frameNumber() + kWarmUp;
        QObject::connect(
            processing(), &ZD52SDataProcessing::frameNumberChanged, &scope,
            [&counted, first, gui](int frame)
            {
                if (QThread::currentThread() == gui)
                    return;
                if (frame == first)
                    sorvan_alloc::start_counting();
                else if (frame == first + kCounted && sorvan_alloc::counting())
                    counted = sorvan_alloc::stop_counting();
            },
            Qt::DirectConnection);
        m_harness->waitFor([&counted] { return counted.load() >= 0; }, kWaitMs * 4);
        // Stopped before the connection goes, so that no frame signal meets
        // it half gone.
        coordinator()->stopAcquisition();
        QObject::disconnect(processing(), nullptr, &scope, nullptr);
        return counted.load();
    }
};

TEST_F(ZD52SAllocations, ChartRefreshesCostTheAcquisitionThreadNoAllocation)
{
    ASSERT_TRUE(connectBoard());
    // No refresh at all: what every frame costs the thread by itself.
    coreSettings()->setMinimumRefreshInterval(600000);
    coordinator()->stopAcquisition();
    coordinator()->startAcquisition();
    const long withoutRefresh = countOverFrames();
    ASSERT_GE(withoutRefresh, 0);

    // No interval: the charts follow the frames, and that adds nothing on
    // the acquisition thread (a few allocations of slack for queues that
    // grow now and then).
    coreSettings()->setMinimumRefreshInterval(0);
    QSignalSpy charts(view(), &ZD52SView::chartsDataUpdated);
    coordinator()->startAcquisition();
    const long withRefresh = countOverFrames();
    ASSERT_GE(withRefresh, 0);
    EXPECT_GT(charts.count(), 0);
    EXPECT_LE(withRefresh, withoutRefresh + kCounted / 4)
        << "without refresh " << withoutRefresh << ", with a refresh per frame " << withRefresh;
}
