// Board detection under load: requests merge into one rerun, and the GUI
// thread keeps running its event loop while boards come and go.

#include <Radar/Common/RadarFirmwareSource.h>
#include <Radar/RadarCoordinator.h>
#include <Radar/RadarDeviceMonitor.h>
#include <Radar/RadarFlasherMonitor.h>
#include <Radar/SdkRadarFlasher.h>

#include <Broker.h>
#include <QdxKit.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSignalSpy>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <qdx/sim.h>

namespace
{
class RadarDetectionLoad : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qdx_sim_reset();
        qdx_sim_unplug_all();
        QObject::connect(&monitor, &RadarDeviceMonitor::deviceAdded,
                         [this](const std::shared_ptr<IDevice>& device) { offered.insert(device->name()); });
        QObject::connect(&monitor, &RadarDeviceMonitor::deviceRemoved,
                         [this](const QString& name) { offered.erase(name); });
    }
    void TearDown() override { qdx_sim_reset(); }

    // Runs the event loop (QTest::qWait would sleep between its turns).
    static void spin(int ms)
    {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    }

    bool waitIdle()
    {
        for (int i = 0; i < 5000 && monitor.requestState() != RadarDeviceMonitor::Idle; ++i)
            spin(1);
        return monitor.requestState() == RadarDeviceMonitor::Idle;
    }

    QdxKit sdk;
    Broker broker{&sdk};
    RadarCoordinator coordinator;
    RadarDeviceMonitor monitor{&broker, &coordinator};
    RadarFlasherMonitor flashers{std::make_shared<RadarFirmwareSource>(),
                                 std::make_unique<SdkRadarFlasher>()};
    std::set<QString> offered;
};
} // namespace

TEST_F(RadarDetectionLoad, RequestsDuringAPassGiveExactlyOneRerun)
{
    qdx_sim_set_list_delay_ms(50);
    QSignalSpy passes(&monitor, &RadarDeviceMonitor::detectDeviceRequest);
    monitor.detectDevices();
    for (int i = 0; i < 100; ++i)
    {
        monitor.detectDevices();
        EXPECT_EQ(monitor.requestState(), RadarDeviceMonitor::RerunWanted);
    }
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(passes.count(), 2);
    qdx_sim_set_list_delay_ms(0);
}

TEST_F(RadarDetectionLoad, GuiThreadKeepsRunningWhileBoardsComeAndGo)
{
    qdx_sim_set_list_delay_ms(5);
    QSignalSpy passes(&monitor, &RadarDeviceMonitor::detectDeviceRequest);

    // Boards come and go on their own, as the USB side does.
    std::atomic<bool> done{false};
    std::vector<std::string> attached;
    std::thread usb(
        [&]
        {
            for (int round = 0; round < 30 && !done; ++round)
            {
                char uuid[QDX_DEVICE_UUID_SIZE] = {};
                if (qdx_sim_plug(round % 2 == 0 ? 512 : 1025, nullptr, uuid) == 0)
                    attached.emplace_back(uuid);
                std::this_thread::sleep_for(std::chrono::milliseconds(4));
                if (round % 3 == 2 && !attached.empty())
                {
                    qdx_sim_unplug(attached.front().c_str());
                    attached.erase(attached.begin());
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(4));
            }
        });

    // Which passes a request of this test started at once, and which the
    // monitor started afterwards as the merged rerun.
    bool requesting = false;
    int direct = 0;
    int reruns = 0;
    QObject::connect(&monitor, &RadarDeviceMonitor::detectDeviceRequest,
                     [&] { ++(requesting ? direct : reruns); });
    int idleRequests = 0;
    int runningRequests = 0;
    const auto request = [&]
    {
        const int state = static_cast<int>(monitor.requestState());
        idleRequests += state == RadarDeviceMonitor::Idle ? 1 : 0;
        runningRequests += state == RadarDeviceMonitor::Running ? 1 : 0;
        requesting = true;
        monitor.detectDevices();
        requesting = false;
    };

    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    QTimer tick;
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout,
                     [&]
                     {
                         const qint64 now = clock.nsecsElapsed();
                         longest = std::max(longest, now - last);
                         last = now;
                     });
    clock.start();
    tick.start();
    for (int i = 0; i < 100; ++i)
    {
        // What a device-change notice does: detection, then the port scan.
        request();
        flashers.detectDevices();
        spin(2);
    }
    done = true;
    usb.join();
    request();
    ASSERT_TRUE(waitIdle());
    spin(10);
    tick.stop();

    RecordProperty("longest_gui_stall_us", static_cast<int>(longest / 1000));
    RecordProperty("detection_passes", passes.count());
    std::cout << "longest GUI stall: " << static_cast<double>(longest) / 1e6 << " ms over 101 requests, "
              << passes.count() << " detection passes" << std::endl;
    // A request while idle starts a pass at once; the first request during a
    // pass asks for exactly one rerun, later ones during it for nothing.
    EXPECT_EQ(direct, idleRequests);
    EXPECT_EQ(reruns, runningRequests);
    EXPECT_EQ(passes.count(), direct + reruns);
    EXPECT_LE(passes.count(), 101);
    // Every board still attached is offered, every unplugged one withdrawn.
    EXPECT_EQ(offered.size(), attached.size());
}
