#pragma once
// What the Doppler device and configuration tests share: the host's real
// SDK facade and broker with call counters, and a log of raised events.

#include "../QtPrinting.h"
#include "../support/RadarTestLog.h"
#include <Radar/Common/RadarEventCode.h>

#include <Broker.h>
#include <QdxKit.h>

#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QString>
#include <QVector>

#include <atomic>
#include <optional>
#include <ostream>

#include <qdx/sim.h>

inline void PrintTo(const QVector<int>& values, std::ostream* out)
{
    *out << '[';
    for (int i = 0; i < values.size(); ++i)
        *out << (i ? ", " : "") << values[i];
    *out << ']';
}

// The uuid of the Doppler board the radar kit plugs at start.
inline const char* const kDopplerUuid = "sim-zd5200-0004";

using RadarTest::EventLog;
using RadarTest::RaisedEvent;

// The real facade over the radar kit, counting the calls that reach the
// board and optionally answering a device description of its own.
class CountingQdx : public QdxKit
{
public:
    QdxResult<qdx_Device_Info_t> velumeDeviceInfo(const qdx_Velume_Device_t* device) override
    {
        QdxResult<qdx_Device_Info_t> info = QdxKit::velumeDeviceInfo(device);
        if (info.ok() && description)
            qstrncpy(info.value.description, description->constData(), sizeof info.value.description);
        return info;
    }
    uint32_t velumeSetConfig(qdx_Velume_Device_t* device, const qdx_Velume_Config_t& config) override
    {
        ++setConfigCalls;
        return QdxKit::velumeSetConfig(device, config);
    }
    QdxResult<bool> velumeLimits(const qdx_Velume_Device_t* device, const qdx_Velume_Config_t& config,
                                 qdx_Velume_Limits_t& limits) override
    {
        ++limitsCalls;
        return QdxKit::velumeLimits(device, config, limits);
    }
    uint32_t velumeNextFrame(qdx_Velume_Device_t* device, qdx_Velume_Frame_C_t* frame) override
    {
        ++nextFrameCalls;
        return QdxKit::velumeNextFrame(device, frame);
    }

    std::optional<QByteArray> description;
    std::atomic<int> setConfigCalls{0};
    std::atomic<int> limitsCalls{0};
    std::atomic<int> nextFrameCalls{0};
};

// The host's broker, counting the Doppler frames it makes for a device.
class CountingBroker : public Broker
{
public:
    using Broker::Broker;
    using Broker::createVelumeFrame;
    std::shared_ptr<qdx_Velume_Frame_C_t> createVelumeFrame(const qdx_Velume_Device_t* device) override
    {
        ++framesMade;
        return Broker::createVelumeFrame(device);
    }
    std::atomic<int> framesMade{0};
};
