/*
 * Lets CW tests run the real controller on simulated boards and see what it asked of the SDK and
 * the broker. The controller calls into TestQdx, which notes CW calls in a journal and passes them
 * to QdxKit, and it gets its frames through TestBroker, which notes the sizes requested.
 * ControllerTest joins the two, watches the controller's events and opens a board before each
 * test. The journal is emptied at the end of opening, so a test starts with its own calls.
 */
#pragma once
// Shared pieces of the CW controller, protector and capture tests: the real
// SDK facade over the simulated boards with a log of the CW calls, an event
// log, a log capture and a fixture with an open board and its controller.

#include "../QtPrinting.h"
#include "../support/CallJournal.h"
#include "../support/EventLoopWait.h"
#include "../support/RadarTestLog.h"
#include "../support/SimulatedBoards.h"
#include <Radar/Common/RadarEventCode.h>
#include <Radar/FMCW/CWMode/RadarCWController.h>

#include <Broker.h>
#include <QdxKit.h>

#include "qdx/sim.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QVector>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

// Lets a failed check print the code as a number. It stands outside CwTest because GoogleTest
// finds printers by argument-dependent lookup, in the namespace of the printed type.
inline std::ostream& operator<<(std::ostream& out, RadarEventCode code)
{
    return out << "RadarEventCode(" << static_cast<int>(code) << ')';
}

namespace CwTest
{
// The host's facade with every CW call it forwards logged by name (and
// antenna index where there is one); safe from any thread.
class TestQdx : public QdxKit, public RadarTest::CallJournal
{
public:
    // The entry is written before the call is forwarded, here and in the other logging overrides,
    // so a call that the SDK refuses is in the journal as well.
    QdxError cwSetRfFrequency(qdx_CW_Controller_t* c, uint64_t hz) override
    {
        log(QStringLiteral("setRf"));
        return QdxKit::cwSetRfFrequency(c, hz);
    }
    QdxResult<uint64_t> cwGetRfFrequency(const qdx_CW_Controller_t* c) override
    {
        log(QStringLiteral("getRf"));
        return QdxKit::cwGetRfFrequency(c);
    }
    QdxError cwSetDac(qdx_CW_Controller_t* c, uint32_t dac) override
    {
        log(QStringLiteral("setDac"));
        return QdxKit::cwSetDac(c, dac);
    }
    QdxResult<uint32_t> cwGetDac(const qdx_CW_Controller_t* c) override
    {
        log(QStringLiteral("getDac"));
        return QdxKit::cwGetDac(c);
    }
    QdxError cwSetTxAntenna(qdx_CW_Controller_t* c, uint32_t antenna, bool enabled) override
    {
        // Enabling antenna 1 is logged as "setTx1=on", so a test can check which antenna was
        // switched and which way, and not just that a call came.
        log(QStringLiteral("setTx%1=%2").arg(antenna).arg(enabled ? "on" : "off"));
        return QdxKit::cwSetTxAntenna(c, antenna, enabled);
    }
    QdxResult<bool> cwGetTxAntenna(const qdx_CW_Controller_t* c, uint32_t antenna) override
    {
        log(QStringLiteral("getTx%1").arg(antenna));
        return QdxKit::cwGetTxAntenna(c, antenna);
    }
    QdxError cwSetRxAntenna(qdx_CW_Controller_t* c, uint32_t antenna, bool enabled) override
    {
        log(QStringLiteral("setRx%1=%2").arg(antenna).arg(enabled ? "on" : "off"));
        return QdxKit::cwSetRxAntenna(c, antenna, enabled);
    }
    QdxResult<bool> cwGetRxAntenna(const qdx_CW_Controller_t* c, uint32_t antenna) override
    {
        log(QStringLiteral("getRx%1").arg(antenna));
        return QdxKit::cwGetRxAntenna(c, antenna);
    }
    QdxError cwSetTestSignal(qdx_CW_Controller_t* c, const qdx_Device_Test_Signal_Generator_t& cfg) override
    {
        log(QStringLiteral("setTestSignal"));
        return QdxKit::cwSetTestSignal(c, cfg);
    }
    QdxResult<qdx_Device_Test_Signal_Generator_t> cwGetTestSignal(const qdx_CW_Controller_t* c) override
    {
        log(QStringLiteral("getTestSignal"));
        return QdxKit::cwGetTestSignal(c);
    }
    QdxError cwSetNumSamples(qdx_CW_Controller_t* c, uint32_t samples) override
    {
        log(QStringLiteral("setNumSamples"));
        return QdxKit::cwSetNumSamples(c, samples);
    }
    QdxResult<uint32_t> cwGetNumSamples(const qdx_CW_Controller_t* c) override
    {
        log(QStringLiteral("getNumSamples"));
        return QdxKit::cwGetNumSamples(c);
    }
    QdxError cwSetAdcConfig(qdx_CW_Controller_t* c, const qdx_Device_ADC_Config_t& cfg) override
    {
        log(QStringLiteral("setAdc"));
        return QdxKit::cwSetAdcConfig(c, cfg);
    }
    QdxResult<qdx_Device_ADC_Config_t> cwGetAdcConfig(const qdx_CW_Controller_t* c) override
    {
        log(QStringLiteral("getAdc"));
        return QdxKit::cwGetAdcConfig(c);
    }
    QdxError cwSetBasebandConfig(qdx_CW_Controller_t* c, const qdx_Device_Baseband_Config_t& cfg) override
    {
        log(QStringLiteral("setBaseband"));
        return QdxKit::cwSetBasebandConfig(c, cfg);
    }
    QdxResult<qdx_Device_Baseband_Config_t> cwGetBasebandConfig(const qdx_CW_Controller_t* c) override
    {
        log(QStringLiteral("getBaseband"));
        return QdxKit::cwGetBasebandConfig(c);
    }
    // Passes on the SDK's plain numeric code, not a QdxError like the setters.
    uint32_t cwCaptureFrame(qdx_CW_Controller_t* c, qdx_Frame_R_t* frame) override
    {
        log(QStringLiteral("capture"));
        return QdxKit::cwCaptureFrame(c, frame);
    }
    // Status queries are logged too, so they appear between the other calls when a test compares
    // the whole journal.
    QdxResult<bool> cwIsEmissionActive(const qdx_CW_Controller_t* c) override
    {
        log(QStringLiteral("isEmissionActive"));
        return QdxKit::cwIsEmissionActive(c);
    }
    QdxError cwStartEmission(qdx_CW_Controller_t* c) override
    {
        log(QStringLiteral("start"));
        return QdxKit::cwStartEmission(c);
    }
    QdxError cwStopEmission(qdx_CW_Controller_t* c) override
    {
        log(QStringLiteral("stop"));
        return QdxKit::cwStopEmission(c);
    }
    QdxCoded<float> cwTxPower(const qdx_CW_Controller_t* c, uint32_t antenna) override
    {
        log(QStringLiteral("txPower"));
        return QdxKit::cwTxPower(c, antenna);
    }
    // Leaves no journal entry but keeps a copy of the record the SDK filled in, so a test can
    // compare applied values with the board's own defaults. The copy has to follow the forwarded
    // call, which fills the record. The mutex is taken after that call, so it is not held while
    // the SDK works.
    QdxError cwDefaultConfig(const qdx_CW_Controller_t* c, qdx_CW_Default_Config_t& record) override
    {
        const QdxError error = QdxKit::cwDefaultConfig(c, record);
        QMutexLocker lock(&journalMutex());
        lastDefault = record;
        return error;
    }
    QdxResult<qdx_RS_s*> createRangeSpectrum(const qdx_RS_Config_t& config) override
    {
        // Fails with an error text and a null handle without reaching the SDK, which gives a test
        // the failure path on demand.
        if (refuseRangeSpectrum)
            return {"range spectrum refused", nullptr};
        return QdxKit::createRangeSpectrum(config);
    }

    bool refuseRangeSpectrum = false;
    // All zero until cwDefaultConfig has been called, then overwritten by each further call,
    // whether or not it succeeded.
    qdx_CW_Default_Config_t lastDefault{};
};

// The broker with the size of every frame asked for.
class TestBroker : public Broker
{
public:
    using Broker::Broker;
    std::shared_ptr<qdx_Frame_R_t> createFrame(uint8_t matrices, uint32_t rows, uint32_t cols) override
    {
        // Noted before the frame is made, so a request that yields no frame is recorded too. Each
        // entry holds matrices, rows and cols in that order, with the 8-bit matrices widened to 32
        // bits.
        frameRequests.append({matrices, rows, cols});
        return Broker::createFrame(matrices, rows, cols);
    }
    QVector<QVector<uint32_t>> frameRequests;
};

using Event = RadarTest::RaisedEvent;
using RadarTest::EventLog;
using RadarTest::LogCapture;

using RadarTest::waitFor;

using RadarTest::stats;

// Boards of our own (the defaults depend on the environment), real time,
// nothing injected, one ZR4310 open with a CW controller.
class ControllerTest : public ::testing::Test
{
protected:
    static constexpr const char* kZR4310 = "cw-zr4310";
    static constexpr const char* kZR4330 = "cw-zr4330";
    static constexpr const char* kZR4311P = "cw-zr4311p";

    // All three boards are plugged in, but SetUp opens just the ZR4310; a test can open another by
    // its identifier. The event log is attached before a handle exists, so events raised while one
    // is created are recorded.
    ControllerTest()
    {
        RadarTest::plugOnly({{QDX_SHIELD_TYPE_ZR4310, kZR4310},
                             {QDX_SHIELD_TYPE_ZR4330, kZR4330},
                             {QDX_SHIELD_TYPE_ZR4311P, kZR4311P}});
        events.watch(&controller);
    }
    // Injected errors are cleared first so that they cannot make the clean-up calls fail. The
    // handle then goes before the device it was created on, and the reset comes last.
    ~ControllerTest() override
    {
        qdx_sim_clear_all_errors();
        controller.destroyControllerHandle();
        if (device)
            sdk.destroyDevice(device);
        qdx_sim_reset();
    }

    void SetUp() override { openBoard(kZR4310); }

    // Overwrites the device pointer, so a test that changes boards must first destroy the current
    // handle and device. A failed ASSERT returns from this function only; the caller carries on
    // unless it checks for the failure.
    void openBoard(const char* uuid)
    {
        const QdxCoded<qdx_Device_t*> opened = sdk.createDevice(uuid);
        ASSERT_EQ(opened.code, 0u);
        device = opened.value;
        ASSERT_TRUE(controller.createControllerHandle(device));
        // Drops the calls logged while the handle was created, so a journal check need not list
        // them.
        sdk.clearCalls();
    }

    // The broker and the controller hold pointers to members declared above them, so this order
    // must stay.
    TestQdx sdk;
    TestBroker broker{&sdk};
    RadarCWController controller{&sdk, &broker};
    EventLog events;
    qdx_Device_t* device = nullptr;
};
} // namespace CwTest
