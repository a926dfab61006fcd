#pragma once
// The plug-in run by the host's harness with the standard mode chosen, over
// simulated boards whose clock the tests step by hand.

#include <Radar/FMCW/Common/Config/RadarConfiguration.h>
#include <Radar/FMCW/Common/Config/RadarDeviceConfiguration.h>
#include <Radar/FMCW/Common/RadarDevice.h>
#include <Radar/FMCW/StandardMode/RadarDataProcessing.h>
#include <Radar/FMCW/StandardMode/RadarS.h>
#include <Radar/FMCW/StandardMode/RadarSCoordinator.h>
#include <Radar/Radar.h>
#include <Radar/RadarCoordinator.h>

#include <HostHarness.h>

#include "qdx/sim.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <ISeriesChartData.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

extern "C" IModule* CreateModule();

namespace StandardMode
{
class InHost : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qRegisterMetaType<RadarEventCode>("RadarEventCode");
        qdx_sim_reset();
        qdx_sim_unplug_all();
        // Faster than real time: the board's frames come at a tenth of their
        // period, and a fetch never waits long enough to give up.
        qdx_sim_time_set_scale(10.0);
        ASSERT_TRUE(m_folder.isValid());
        HostOptions options;
        options.showWindow = false;
        options.settingsPath = m_folder.filePath("settings.json");
        m_harness = std::make_unique<HostHarness>(options);
        m_radar = static_cast<Radar*>(CreateModule());
        m_harness->addModule(m_radar);
        ASSERT_TRUE(m_harness->start());
        for (const auto& submodule : m_radar->submodules())
            if (auto* mode = dynamic_cast<RadarS*>(submodule.get()))
                m_mode = mode;
        ASSERT_NE(m_mode, nullptr);
    }
    void TearDown() override
    {
        // Connections of a test to its own locals end with the test.
        m_scope.reset();
        if (m_harness)
            m_harness->stop();
        m_harness.reset();
        qdx_sim_reset();
    }

    RadarSCoordinator* coordinator() const { return m_mode->standardCoordinator(); }
    RadarDataProcessing* pipeline() const { return m_mode->dataProcessing(); }
    RadarConfiguration* configuration() const { return m_mode->configuration(); }
    RadarDeviceConfiguration* applied() const { return m_mode->configuration()->deviceConfiguration(); }
    RadarDeviceConfiguration* edited() const { return m_mode->configuration()->guiConfiguration(); }

    // Lets the host run until condition holds; false after a generous bound.
    bool runUntil(const std::function<bool()>& condition, int boundMs = 60000)
    {
        return m_harness->waitFor(condition, boundMs);
    }
    // Lets n more frames pass through the pipeline.
    bool runFrames(int n)
    {
        const int target = pipeline()->frameNumber() + n;
        return runUntil([&] { return pipeline()->frameNumber() >= target; });
    }

    // A board of the shield type plugged and connected in the standard mode.
    QString connectBoard(int shieldType = QDX_SHIELD_TYPE_ZR4310)
    {
        const QString uuid = m_harness->plugBoard(shieldType);
        EXPECT_TRUE(m_harness->waitFor([&] { return m_harness->devices().size() == 1; }, 30000));
        EXPECT_TRUE(!m_harness->devices().isEmpty() && m_harness->connectDevice(m_harness->devices().first()))
            << m_harness->userMessageTexts().join('\n').toStdString();
        return uuid;
    }

    // Unplugs the board and lets the mode close it; the user messages that
    // came meanwhile.
    QList<UserMessage> unplugAndCollectMessages(const QString& uuid)
    {
        const int before = m_harness->userMessages().size();
        EXPECT_TRUE(m_harness->unplugBoard(uuid));
        EXPECT_TRUE(runUntil([&] { return !coordinator()->isConnected(); }));
        m_harness->processEvents(200);
        return m_harness->userMessages().mid(before);
    }
    static std::string textsOf(const QList<UserMessage>& messages)
    {
        QStringList texts;
        for (const UserMessage& m : messages)
            texts << m.message() + " / " + m.details();
        return texts.join('\n').toStdString();
    }

    // What the configuration panel's Apply does after the user picked an application.
    bool switchApplication(RadarConstants::Application application)
    {
        edited()->setApplication(application);
        return configuration()->checkApplicationRequirements() && coordinator()->applyGuiConfiguration();
    }

    // Context of the tests' connections; see TearDown.
    std::unique_ptr<QObject> m_scope = std::make_unique<QObject>();
    QTemporaryDir m_folder;
    std::unique_ptr<HostHarness> m_harness;
    Radar* m_radar = nullptr;
    RadarS* m_mode = nullptr;
};
} // namespace StandardMode

namespace StandardMode
{
// A scene of the simulated boards, loaded for one test.
inline void loadScene(const char* json)
{
    char error[256] = {};
    ASSERT_EQ(qdx_sim_scene_load_json(json, error, sizeof(error)), 0u) << error;
}

// The point of a series with the largest value among x >= fromX.
inline QPointF peakOf(ISeriesChartData& data, int series, double fromX)
{
    std::unique_ptr<ISeriesChartData::Iterator> it(data.iterator(series));
    QPointF best(0.0, -1e30);
    while (it && it->hasNext())
    {
        const QPointF p = it->next();
        if (p.x() >= fromX && p.y() > best.y())
            best = p;
    }
    return best;
}
} // namespace StandardMode
