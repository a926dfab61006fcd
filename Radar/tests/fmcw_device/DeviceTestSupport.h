#pragma once
// Shared pieces of the FMCW device and configuration-manager tests: the real
// SDK facade over the simulated boards with a few hooks, an event log and a
// log capture.

#include "../QtPrinting.h"
#include "../support/RadarTestLog.h"
#include "../support/SimulatedBoards.h"
#include <Radar/Common/RadarEventCode.h>
#include <Radar/FMCW/Common/RadarDevice.h>

#include <Broker.h>
#include <QdxKit.h>

#include <atomic>

#include "qdx/sim.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QVector>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

inline std::ostream& operator<<(std::ostream& out, RadarEventCode code)
{
    return out << "RadarEventCode(" << static_cast<int>(code) << ')';
}

namespace DeviceTest
{
// The host's facade over the radar kit, with hooks for what the kit's
// injection cannot express.
class TestQdx : public QdxKit
{
public:
    QdxResult<qdx_Device_Info_t> deviceInfo(const qdx_Device_t* device) override
    {
        QdxResult<qdx_Device_Info_t> result = QdxKit::deviceInfo(device);
        if (result.ok() && !description.isEmpty())
            qstrncpy(result.value.description, description.constData(), sizeof(result.value.description));
        return result;
    }
    QdxError metricsLimits(const qdx_Device_t* device, const qdx_Metrics_t& metrics,
                           qdx_Metrics_Limits_t& limits) override
    {
        limitQueries.append(metrics);
        if (limitQueries.size() == failLimitsOnQuery)
            return "limits refused";
        return QdxKit::metricsLimits(device, metrics, limits);
    }
    QdxError translateMetricsToConfig(const qdx_Device_t* device, const qdx_Metrics_t& metrics,
                                      qdx_Device_Config_t& config) override
    {
        translated.append(metrics);
        const QdxError error = QdxKit::translateMetricsToConfig(device, metrics, config);
        if (!error && forceMimoOff)
            config.mimo_mode = QDX_MIMO_OFF;
        return error;
    }

    uint32_t nextFrameTimeout(qdx_Device_t* device, qdx_Frame_R_t* frame, uint32_t timeoutMs) override
    {
        ++fetches;
        if (holdFetch)
        {
            // A board that keeps the worker in its wait until released; a
            // bound so that a faulty device fails the test instead of hanging.
            insideHeldFetch = true;
            QElapsedTimer held;
            held.start();
            while (holdFetch && held.elapsed() < 20000)
                QThread::msleep(1);
            insideHeldFetch = false;
        }
        return QdxKit::nextFrameTimeout(device, frame, timeoutMs);
    }

    std::atomic<int> fetches{0};        // frame fetches asked of the board
    std::atomic<bool> holdFetch{false}; // a fetch waits until this is cleared
    std::atomic<bool> insideHeldFetch{false};
    QByteArray description;     // replaces the board's description when set
    int failLimitsOnQuery = -1; // 1-based query that fails
    bool forceMimoOff = false;  // the translation never chooses MIMO
    QVector<qdx_Metrics_t> limitQueries;
    QVector<qdx_Metrics_t> translated;
};

using Event = RadarTest::RaisedEvent;
using RadarTest::EventLog;
using RadarTest::LogCapture;

// Simulated boards of our own (the defaults depend on the environment),
// real time, nothing injected; everything undone afterwards.
class SimBoards : public ::testing::Test
{
protected:
    static constexpr const char* kZR4310 = "test-zr4310";
    static constexpr const char* kZR4311P = "test-zr4311p";
    static constexpr const char* kZR4330 = "test-zr4330";

    SimBoards()
    {
        RadarTest::plugOnly({{QDX_SHIELD_TYPE_ZR4310, kZR4310},
                             {QDX_SHIELD_TYPE_ZR4311P, kZR4311P},
                             {QDX_SHIELD_TYPE_ZR4330, kZR4330}});
    }
    ~SimBoards() override { RadarTest::resetSimulation(); }

    static uint32_t shieldOf(const char* uuid)
    {
        const QByteArray id(uuid);
        if (id == kZR4311P)
            return QDX_SHIELD_TYPE_ZR4311P;
        if (id == kZR4330)
            return QDX_SHIELD_TYPE_ZR4330;
        return QDX_SHIELD_TYPE_ZR4310;
    }

    TestQdx sdk;
    Broker broker{&sdk};
};
} // namespace DeviceTest
