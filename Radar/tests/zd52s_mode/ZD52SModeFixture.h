/*
 * Starts the plug-in in a windowless host for each test, with one simulated board plugged in but
 * not yet connected. Tests connect it themselves, then reach the mode's view, configurations and
 * coordinator through short accessors. The simulator's state is global, so it is reset before the
 * host starts and again after the host is gone. The waiting helpers run the host until frames or
 * chart updates have come or the time limit is reached.
 */
#pragma once
// The plug-in run by the host's harness with one simulated ZD5200 board
// plugged in, and the Doppler mode's objects at hand.

#include <Radar/Doppler/ZD52/StandardMode/Config/ZD52SConfig.h>
#include <Radar/Doppler/ZD52/StandardMode/ZD52S.h>
#include <Radar/Doppler/ZD52/StandardMode/ZD52SCoordinator.h>
#include <Radar/Doppler/ZD52/StandardMode/ZD52SDataProcessing.h>
#include <Radar/Doppler/ZD52/StandardMode/ZD52SDevice.h>
#include <Radar/Doppler/ZD52/StandardMode/ZD52SView.h>
#include <Radar/Radar.h>

#include <HostHarness.h>

#include <Core/CoreConfiguration.h>
#include <Core/CoreUserSettings.h>

#include <QPointF>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <qdx/sim.h>

extern "C" IModule* CreateModule();

class ZD52SInHost : public ::testing::Test
{
protected:
    static constexpr int kWaitMs = 15000;

    void SetUp() override
    {
        qdx_sim_reset();
        qdx_sim_unplug_all();
        // Frames come five times faster than the configured rate.
        qdx_sim_time_set_scale(5.0);
        HostOptions options;
        options.showWindow = false;
        m_harness = std::make_unique<HostHarness>(options);
        m_radar = static_cast<Radar*>(CreateModule());
        m_harness->addModule(m_radar);
        ASSERT_TRUE(m_harness->start());
        // The Doppler mode is one of several submodules the radar module may hold, so it is picked
        // by its module name. The cast is unchecked and relies on that name.
        for (const auto& submodule : m_radar->submodules())
        {
            if (submodule->moduleInfo().first == QLatin1String("ZD52S"))
                m_mode = static_cast<ZD52S*>(submodule.get());
        }
        // The accessors below use this pointer without a check, so a test must not start without
        // it.
        ASSERT_NE(m_mode, nullptr);
        m_uuid = m_harness->plugBoard(1025);
        // Waits until the host lists the board, since connecting goes by this device name.
        ASSERT_TRUE(m_harness->waitFor([this] { return m_harness->devices() == QStringList{"Radar"}; }));
    }

    void TearDown() override
    {
        // GoogleTest calls TearDown even after a fatal failure in SetUp, so the harness may be
        // missing here.
        if (m_harness)
            m_harness->stop();
        m_harness.reset();
        // Comes last, when the host no longer uses the simulated board.
        qdx_sim_reset();
    }

    ZD52SCoordinator* coordinator() const { return static_cast<ZD52SCoordinator*>(m_mode->coordinator()); }
    ZD52SView* view() const { return m_mode->view(); }
    ZD52SConfig* config() const { return m_mode->config(); }
    ZD52SDataProcessing* processing() const { return m_mode->dataProcessing(); }
    // The configuration the panels edit; the one below is what was last applied. Unapplied edits
    // are the difference between the two.
    ZD52SDeviceConfig* gui() const { return config()->guiConfiguration(); }
    ZD52SDeviceConfig* applied() const { return config()->deviceConfiguration(); }
    CoreUserSettings* coreSettings() const { return m_harness->host().configuration()->userSettings(); }

    bool connectBoard() { return m_harness->connectDevice(QStringLiteral("Radar")); }
    void disconnectBoard() { m_harness->disconnectDevice(QStringLiteral("Radar")); }

    bool waitForFrames(int count)
    {
        // Compares the running frame number, so frames that came before the call count too, unlike
        // in waitForChartUpdates.
        return m_harness->waitFor([this, count] { return processing()->frameNumber() >= count; }, kWaitMs);
    }

    // Waits for `count` chart updates from now on.
    bool waitForChartUpdates(int count = 1)
    {
        QSignalSpy spy(view(), &ZD52SView::chartsDataUpdated);
        return m_harness->waitFor([&spy, count] { return spy.count() >= count; }, kWaitMs);
    }

    uint32_t openHandles() const
    {
        // Starts at zero, so the result is 0 if the call fills in nothing.
        qdx_Sim_Board_Stats_t stats{};
        qdx_sim_board_stats(m_uuid.toLatin1().constData(), &stats);
        return stats.open_handles;
    }

    static std::vector<QPointF> points(ISeriesChartData* data, int series)
    {
        std::vector<QPointF> result;
        if (!data)
            return result;
        std::unique_ptr<ISeriesChartData::Iterator> it(data->iterator(series));
        while (it && it->hasNext())
            result.push_back(it->next());
        return result;
    }

    std::vector<QPointF> timeDomain(int series) const
    {
        return points(view()->getChartData(Constants::Chart::TimeDomain), series);
    }
    std::vector<QPointF> spectrum() const
    {
        // Only series 0, the spectrum of the first pulse.
        return points(view()->getChartData(Constants::Chart::FrequencyDomain), 0);
    }

    std::unique_ptr<HostHarness> m_harness;
    Radar* m_radar = nullptr;
    ZD52S* m_mode = nullptr;
    QString m_uuid;
};
