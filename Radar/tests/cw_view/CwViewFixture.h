/*
 * Lets view tests run against the real device, controller, configuration and data processing, with
 * fakes for the coordinator and the firmware source. A test builds a ViewGraph, connects one of
 * its two boards and then drives the view. Requests reach FakeCoordinator, which logs them and
 * forwards them to the configuration or controller; emission changes return to the view by a
 * signal. Boards are plugged and reset through free functions on one simulator, so two graphs
 * alive at once would disturb each other.
 */
#pragma once
// The CW mode's objects over a simulated board, wired as the module wires
// them, with a coordinator that records what the view asks of it and a
// configuration manager that counts its applies.

#include "../support/FakeFirmwareSource.h"
#include "../support/SimulatedBoards.h"
#include <Radar/Common/Config/RangeSpectrumUserSettings.h>
#include <Radar/Common/IRadarCWCoordinator.h>
#include <Radar/Common/IRadarFirmwareSource.h>
#include <Radar/FMCW/CWMode/Config/RadarCWConfig.h>
#include <Radar/FMCW/CWMode/RadarCWController.h>
#include <Radar/FMCW/CWMode/RadarCWDataProcessing.h>
#include <Radar/FMCW/CWMode/RadarCWView.h>
#include <Radar/FMCW/Common/RadarConfigurationUtils.h>
#include <Radar/FMCW/Common/RadarDevice.h>

#include <Broker.h>
#include <QdxKit.h>

#include <qdx/sim.h>

#include <QStringList>
#include <QUrl>

#include <gtest/gtest.h>

namespace CwView
{
// Counts on entry and then does the real work, so an apply or load that fails is counted too.
class CountingConfig : public RadarCWConfig
{
public:
    using RadarCWConfig::RadarCWConfig;
    bool applyGuiConfig() override
    {
        ++guiApplies;
        return RadarCWConfig::applyGuiConfig();
    }
    bool loadConfig(const QString& filePath) override
    {
        ++loads;
        return RadarCWConfig::loadConfig(filePath);
    }
    void runtimeUpdate() override
    {
        ++runtimeUpdates;
        RadarCWConfig::runtimeUpdate();
    }
    int guiApplies = 0;
    int loads = 0;
    int runtimeUpdates = 0;
};

// Opens the board as the mode does and keeps a log of the view's requests;
// emission goes straight to the controller.
class FakeCoordinator : public IRadarCWCoordinator
{
public:
    FakeCoordinator(RadarDevice* device, RadarCWController* controller, RadarCWConfig* config)
        : m_device(device), m_controller(controller), m_config(config)
    {
    }

    void onRadarEvent(RadarEventCode, QString, QString) override {}
    const QString& name() const override { return m_name; }
    QString uuid() const override { return m_device->uuid(); }
    int shieldType() const override { return static_cast<int>(m_device->shieldType()); }
    bool isConnected() const override { return m_connected; }
    bool connect(const QString& uuid, int shieldType) override
    {
        // Nothing has been set up yet when the open fails, so there is nothing to undo.
        if (!m_device->connectDevice(uuid, static_cast<uint32_t>(shieldType)))
            return false;
        m_device->updateDeviceInfo(*m_config->deviceInfo());
        const bool created = m_device->runWithHandle(
            [this](RadarDeviceBase*& handle) { return m_controller->createControllerHandle(handle); });
        // The defaults are tried only once the controller exists. A failure of either step
        // releases the controller before the device it was created on. Going to m_config directly
        // keeps this apply out of the calls log.
        if (!created || !m_config->applyDefaultConfig())
        {
            m_controller->destroyControllerHandle();
            m_device->disconnectDevice();
            return false;
        }
        // Set before the signal, so a listener that asks isConnected gets the new state.
        m_connected = true;
        emit isConnectedChanged(true);
        return true;
    }
    void disconnect() override
    {
        // Runs while m_connected is still true, so each disconnect of a connected board adds
        // "stopEmission" to the log, even without an emission.
        stopEmission();
        m_controller->destroyControllerHandle();
        m_device->disconnectDevice();
        m_connected = false;
        emit isConnectedChanged(false);
    }
    void startAcquisition() override {}
    void stopAcquisition() override {}
    bool isAcquisitionActive() const override { return false; }
    QList<QPair<int, QString>> supportedModes() const override { return {}; }

    bool applyDefaultConfig() override
    {
        calls << QStringLiteral("applyDefaultConfig");
        return m_config->applyDefaultConfig();
    }
    bool applyGuiConfig() override
    {
        calls << QStringLiteral("applyGuiConfig");
        return m_config->applyGuiConfig();
    }
    bool startEmission() override
    {
        calls << QStringLiteral("startEmission");
        // The request is already logged here, so a refused start shows up in calls. A start during
        // an emission is refused, whereas RadarCWCoordinator accepts it and renews its protector.
        if (m_emitting || !m_controller->startEmission())
            return false;
        m_emitting = true;
        emit isEmissionActiveChanged();
        return true;
    }
    bool stopEmission() override
    {
        if (m_connected)
            calls << QStringLiteral("stopEmission");
        // Stopping without an emission succeeds and emits no signal.
        if (!m_emitting)
            return true;
        m_controller->stopEmission();
        m_emitting = false;
        emit isEmissionActiveChanged();
        return true;
    }
    bool isEmissionActive() override { return m_emitting; }

    QStringList calls;

private:
    const QString m_name = QStringLiteral("RadarCW");
    RadarDevice* m_device;
    RadarCWController* m_controller;
    RadarCWConfig* m_config;
    bool m_connected = false;
    bool m_emitting = false;
};

// Plugs one board of each chip; nothing is connected yet.
class ViewGraph
{
public:
    static constexpr const char* kZR4310 = "cwview-zr4310";
    static constexpr const char* kZR4311P = "cwview-zr4311p";

    ViewGraph()
    {
        RadarTest::plugOnly({{QDX_SHIELD_TYPE_ZR4310, kZR4310}, {QDX_SHIELD_TYPE_ZR4311P, kZR4311P}});
        // RadarCW makes the same connection in its graph; without it the view would not announce
        // emission changes.
        QObject::connect(&coordinator, &IRadarCWCoordinator::isEmissionActiveChanged, &view,
                         &RadarCWView::isEmissionActiveChanged);
    }
    ~ViewGraph()
    {
        // Done while all members still exist, because disconnecting emits signals to the view and
        // uses device and controller. The simulator is reset afterwards.
        if (coordinator.isConnected())
            coordinator.disconnect();
        RadarTest::resetSimulation();
    }

    bool connect(const char* uuid, int shieldType)
    {
        return coordinator.connect(QString::fromLatin1(uuid), shieldType);
    }

    // The order of the members is a dependency order: each takes pointers to ones declared above
    // it. Destruction runs in reverse, so the view goes first and the SDK last.
    QdxKit sdk;
    Broker broker{&sdk};
    RangeSpectrumUserSettings rangeSpectrum;
    RadarCWController controller{&sdk, &broker};
    RadarConfigurationUtils utils{&sdk, &broker};
    RadarDevice device{&sdk, &broker, &utils};
    CountingConfig config{&controller, &rangeSpectrum};
    RadarCWDataProcessing processing{&broker, &controller, &config};
    FakeCoordinator coordinator{&device, &controller, &config};
    FakeFirmwareSource firmware;
    RadarCWView view{&device, &config, &controller, &processing, &coordinator, &firmware};
};
} // namespace CwView
