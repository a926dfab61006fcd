/*
 * Drives the temperature and TX power monitors against one fake sensor source and checks what they
 * write into a DeviceInfo. A poll runs either from a monitor's own timer, which needs the event
 * loop to spin, or through a direct update() call. NaN stands for an unreadable value, and a poll
 * that meets one leaves the shown values alone.
 */
#include <Radar/Common/DeviceInfo.h>
#include <Radar/Common/IRadarTemperatureProvider.h>
#include <Radar/Common/IRadarTxPowerProvider.h>
#include <Radar/Common/RadarTemperatureMonitor.h>
#include <Radar/Common/RadarTxPowerMonitor.h>

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace
{
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

struct Provider : IRadarTemperatureProvider, IRadarTxPowerProvider
{
    float getTemperature() override
    {
        ++temperatureReads;
        return temperature;
    }
    float getTxPower(unsigned int antenna) override
    {
        asked.push_back(antenna);
        // An antenna past the end of power reads as NaN, so a fresh provider is unreadable for
        // both quantities.
        return antenna < power.size() ? power[antenna] : kNaN;
    }
    float temperature = kNaN;
    std::vector<float> power;
    std::vector<unsigned int> asked;
    int temperatureReads = 0;
};
} // namespace

TEST(RadarTemperatureMonitorPolls, FirstPollAfterOneIntervalAndUnknownAfterDeletion)
{
    Provider provider;
    provider.temperature = 41.5f;
    DeviceInfo info;
    auto monitor = std::make_unique<RadarTemperatureMonitor>(&provider, &info);
    monitor->setInterval(20);
    monitor->start();
    EXPECT_EQ(provider.temperatureReads, 0);
    EXPECT_FALSE(info.deviceTemperature().isValid());
    // start() has read nothing yet; qWaitFor spins the event loop so that the 20 ms timer can
    // fire.
    ASSERT_TRUE(QTest::qWaitFor([&] { return info.deviceTemperature().isValid(); }, 2000));
    EXPECT_FLOAT_EQ(info.deviceTemperature().toFloat(), 41.5f);

    provider.temperature = kNaN; // unreadable: the shown value stays
    monitor->update();
    EXPECT_FLOAT_EQ(info.deviceTemperature().toFloat(), 41.5f);
    monitor.reset();
    EXPECT_FALSE(info.deviceTemperature().isValid());
}

TEST(RadarTemperatureMonitorPolls, AlwaysUnreadableLeavesTemperatureUnknown)
{
    Provider provider;
    DeviceInfo info;
    QSignalSpy changed(&info, &DeviceInfo::deviceTemperatureChanged);
    RadarTemperatureMonitor monitor(&provider, &info);
    for (int i = 0; i < 3; ++i)
        monitor.update();
    EXPECT_EQ(changed.count(), 0);
    monitor.setInterval(10);
    monitor.start();
    monitor.stop();
    QTest::qWait(30);
    // The three reads are the direct updates; stop() came before the first 10 ms interval ended,
    // so the 30 ms wait adds none.
    EXPECT_EQ(provider.temperatureReads, 3);
}

// A monitor deleted later, after the board it polled was lost, can outlive
// the configuration that holds the device info when the mode shuts down.
TEST(RadarTemperatureMonitorPolls, OutlivesTheDeviceInfoItShowsTheTemperatureIn)
{
    Provider provider;
    provider.temperature = 30.0f;
    auto info = std::make_unique<DeviceInfo>();
    auto monitor = std::make_unique<RadarTemperatureMonitor>(&provider, info.get());
    monitor->update();
    EXPECT_TRUE(info->deviceTemperature().isValid());
    info.reset();
    // The info is gone, yet the provider is still read, which makes the second of the two reads.
    monitor->update();
    monitor.reset();
    EXPECT_EQ(provider.temperatureReads, 2);
}

TEST(RadarTxPowerMonitorPolls, PollsAtOnceAndDiscardsAPollWithOneUnreadableAntenna)
{
    Provider provider;
    provider.power = {1.0f, 2.0f, 3.0f, 4.0f};
    DeviceInfo info;
    info.setNumTxAntennas(4);
    auto monitor = std::make_unique<RadarTxPowerMonitor>(&provider, &info);
    monitor->setInterval(1000);
    monitor->start();
    EXPECT_EQ(info.deviceTxPower(), (QVector<float>{1.0f, 2.0f, 3.0f, 4.0f}));

    provider.power = {5.0f, kNaN, 7.0f, 8.0f};
    provider.asked.clear();
    monitor->update();
    EXPECT_EQ(info.deviceTxPower(), (QVector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
    // Antenna 0 gives 5.0 and antenna 1 gives NaN, so the poll ends there and the 5.0 is dropped
    // too.
    EXPECT_EQ(provider.asked, (std::vector<unsigned int>{0, 1})); // the rest is not asked
    monitor.reset();
    // Unlike the temperature, the power values outlive their monitor.
    EXPECT_EQ(info.deviceTxPower().size(), 4);

    DeviceInfo none;
    RadarTxPowerMonitor empty(&provider, &none);
    none.setDeviceTxPower({9.0f});
    // No antenna count was set on this info, so the poll replaces the 9.0 with an empty list.
    empty.update();
    EXPECT_TRUE(none.deviceTxPower().isEmpty());
}
