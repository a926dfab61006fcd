// The FMCW device against the simulated boards, through the host's real SDK
// facade and broker.

#include "DeviceTestSupport.h"
#include <Radar/Common/RadarFirmwareSource.h>
#include <Radar/FMCW/Common/Config/RadarConfiguration.h>
#include <Radar/FMCW/Common/Config/RadarDeviceConfiguration.h>
#include <Radar/FMCW/Common/RadarConfigurationUtils.h>

#include <Core/JSONConfigurationObject.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <cmath>
#include <limits>

using namespace DeviceTest;

namespace
{
// Drives one device against a simulated board. A test opens a board with open() or configured(),
// changes the metrics or injects an SDK error, calls the device and compares its answer with the
// events, the log and what the SDK recorded. The member order matters: the device holds a pointer
// to the converter and the configuration one to the device, so each is declared after what it uses
// and destroyed before it.
class RadarDeviceTest : public SimBoards
{
protected:
    RadarDeviceTest()
    {
        // Errors are raised by the device and by the converter it calls, so both feed the same log
        // and the event counts cover the two together.
        events.watch(&device);
        events.watch(&utils);
    }

    // Opens a board, fills the configuration's device info and loads the
    // chip's embedded default metrics.
    void open(const char* uuid)
    {
        // A failed assertion in this helper ends the helper alone; the calling test goes on with
        // its next line.
        ASSERT_TRUE(device.connectDevice(QString::fromLatin1(uuid), shieldOf(uuid)));
        // Has to come before the defaults are loaded: the default file is picked by the radar type
        // that this call fills in.
        device.updateDeviceInfo(*cfg.deviceInfo());
        JSONConfigurationObject root;
        std::unique_ptr<JSONConfigurationObject> node = cfg.toJsonNode();
        root.addChildren(node);
        const QString file =
            RadarConfiguration::defaultFile(RadarConstants::None, cfg.deviceInfo()->radarType());
        // Loading reports success as an empty string, so a mismatch prints the loader's own error
        // text.
        ASSERT_EQ(root.loadFromFile(file), QString());
    }

    // A board configured with its defaults and delivering frames, ten times
    // faster than real time so that a loaded machine stays inside the
    // fetch budget.
    void configured(const char* uuid)
    {
        // The scale speeds up board time only. The device's fetch budget still runs in real time,
        // which the frozen board test relies on.
        qdx_sim_time_set_scale(10.0);
        open(uuid);
        ASSERT_TRUE(device.setConfiguration(cfg));
        // Tests count events from zero, so whatever the set-up raised is dropped here.
        events.clear();
    }

    RadarConfigurationUtils utils{&sdk, &broker};
    RadarDevice device{&sdk, &broker, &utils};
    RadarDeviceConfiguration cfg{&device};
    EventLog events;
};

TEST_F(RadarDeviceTest, OpensAndClosesABoardAndAnswersItsInterfaces)
{
    EXPECT_FALSE(device.isConnected());
    // Closing a device that was never opened answers false and, as the event count at the end
    // shows, raises nothing.
    EXPECT_FALSE(device.disconnectDevice());

    ASSERT_TRUE(device.connectDevice(QString::fromLatin1(kZR4330), QDX_SHIELD_TYPE_ZR4330));
    EXPECT_TRUE(device.isConnected());
    EXPECT_EQ(device.uuid(), QString::fromLatin1(kZR4330));
    EXPECT_EQ(device.shieldType(), uint32_t(QDX_SHIELD_TYPE_ZR4330));
    EXPECT_EQ(device.getNumRxAntennas(), 4);
    EXPECT_EQ(device.getNumTxAntennas(), 2);
    // The simulator's own handle count is the independent witness: the device's state alone would
    // not show a handle left open on the board.
    qdx_Sim_Board_Stats_t stats{};
    qdx_sim_board_stats(kZR4330, &stats);
    EXPECT_EQ(stats.open_handles, 1u);

    EXPECT_TRUE(device.disconnectDevice());
    EXPECT_FALSE(device.isConnected());
    EXPECT_TRUE(device.uuid().isEmpty());
    EXPECT_EQ(device.shieldType(), 0u);
    EXPECT_EQ(device.getNumRxAntennas(), 0);
    qdx_sim_board_stats(kZR4330, &stats);
    EXPECT_EQ(stats.open_handles, 0u);
    EXPECT_EQ(events.size(), 0);

    // Qt's cast by name returns null for an interface the class does not declare to the
    // meta-object system, even if it inherits from it in C++.
    for (const char* name : {"RadarDevice", "IRadarConfigurator", "IRecalcConfigurationHandler",
                             "IRadarDataProvider", "IRadarTemperatureProvider"})
        EXPECT_NE(device.qt_metacast(name), nullptr) << name;
    // With several base classes an interface may sit at an offset inside the object, so the
    // pointer is compared with the statically cast one and not with the device's address.
    EXPECT_EQ(device.qt_metacast("IRadarDataProvider"), static_cast<IRadarDataProvider*>(&device));
}

TEST_F(RadarDeviceTest, DeviceIsClosedWhenReleased)
{
    {
        // The inner scope ends without disconnectDevice(), so it is the destructor that has to
        // close the handle.
        RadarDevice scoped(&sdk, &broker, &utils);
        ASSERT_TRUE(scoped.connectDevice(QString::fromLatin1(kZR4310), QDX_SHIELD_TYPE_ZR4310));
    }
    // The board is free again for the next handle.
    EXPECT_TRUE(device.connectDevice(QString::fromLatin1(kZR4310), QDX_SHIELD_TYPE_ZR4310));
}

// One injected open failure and the single event it must raise. The details are either a text of
// the device's own or, for null, the text the SDK gives for the injected code.
struct OpenCase
{
    uint32_t injected;
    RadarEventCode code;
    const char* message;
    const char* details; // null: the SDK's text of the code
};

TEST_F(RadarDeviceTest, FailedOpenRaisesTheEventOfItsCodeAndStaysDisconnected)
{
    // The empty result is the odd case: the SDK reports success but gives no handle, so there is
    // no error text to quote and the device supplies its own. Communication and firmware errors
    // have their own messages; the busy code stands for the general one.
    const OpenCase cases[] = {
        {QDX_SIM_EMPTY_RESULT, RadarEventCode::Error, "Failed to connect to the device",
         "SDK reports no error but returned device handle is invalid"},
        {QDX_ERROR_COMMUNICATION, RadarEventCode::DeviceCommunicationError,
         "Communication with device failed", nullptr},
        {QDX_ERROR_FIRMWARE_NOT_SUPPORTED, RadarEventCode::Error,
         "No compatible device found - Firmware not supported", nullptr},
        {QDX_ERROR_DEVICE_BUSY, RadarEventCode::Error, "Failed to connect to the device", nullptr},
    };
    for (const OpenCase& c : cases)
    {
        SCOPED_TRACE(c.message);
        events.clear();
        // The count of 1 limits the injection to this open, so no error is left over for the next
        // case.
        qdx_sim_inject_error(QDX_SIM_OP_DEVICE_OPEN, kZR4310, c.injected, 1);
        EXPECT_FALSE(device.connectDevice(QString::fromLatin1(kZR4310), QDX_SHIELD_TYPE_ZR4310));
        EXPECT_FALSE(device.isConnected());
        // The uuid and shield type must not be taken over before the open has succeeded, or a
        // failed attempt would look half connected.
        EXPECT_TRUE(device.uuid().isEmpty());
        EXPECT_EQ(device.shieldType(), 0u);
        // Asserted, not just expected, because first() on an empty list is not allowed.
        ASSERT_EQ(events.size(), 1);
        const Event event = events.events().first();
        EXPECT_EQ(event.code, c.code);
        EXPECT_EQ(event.message, QString::fromLatin1(c.message));
        const QString details =
            c.details ? QString::fromLatin1(c.details) : QString::fromUtf8(sdk.errorText(c.injected));
        EXPECT_EQ(event.details, details);
    }
    // An unknown board is refused by the SDK itself.
    events.clear();
    // Nothing is injected here: the refusal comes from the SDK's own lookup and takes the general
    // message.
    EXPECT_FALSE(device.connectDevice(QStringLiteral("no-such-board"), QDX_SHIELD_TYPE_ZR4310));
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events.events().first().message, QStringLiteral("Failed to connect to the device"));
}

TEST_F(RadarDeviceTest, FailedCloseStillForgetsTheHandle)
{
    LogCapture log;
    ASSERT_TRUE(device.connectDevice(QString::fromLatin1(kZR4310), QDX_SHIELD_TYPE_ZR4310));
    // The close reports an error, yet the device must drop its handle and uuid. Keeping them would
    // leave it connected to a handle it can no longer use and block the reopen below.
    qdx_sim_inject_error(QDX_SIM_OP_DEVICE_CLOSE, kZR4310, QDX_ERROR_COMMUNICATION, 1);
    EXPECT_FALSE(device.disconnectDevice());
    EXPECT_FALSE(device.isConnected());
    EXPECT_TRUE(device.uuid().isEmpty());
    EXPECT_TRUE(
        log.contains(QtCriticalMsg, QStringLiteral("Failed to gracefully disconnect from the device")));
    EXPECT_TRUE(device.connectDevice(QString::fromLatin1(kZR4310), QDX_SHIELD_TYPE_ZR4310));
}

TEST_F(RadarDeviceTest, RunWithHandleRunsOnlyWhileConnected)
{
    int calls = 0;
    RadarDeviceBase** seen = nullptr;
    // The handle arrives as a reference to the pointer, so its address tells the device's own
    // member from a copy passed on the stack.
    auto fn = [&](RadarDeviceBase*& handle)
    {
        ++calls;
        seen = &handle;
        return handle != nullptr;
    };
    // Without a connection the function is not called and the answer is false. While connected,
    // the true seen below is what the function itself returned.
    EXPECT_FALSE(device.runWithHandle(fn));
    EXPECT_EQ(calls, 0);
    ASSERT_TRUE(device.connectDevice(QString::fromLatin1(kZR4310), QDX_SHIELD_TYPE_ZR4310));
    EXPECT_TRUE(device.runWithHandle(fn));
    EXPECT_EQ(calls, 1);
    // The function works on the device's own handle member.
    EXPECT_EQ(seen, &device.deviceHandle());
}

TEST_F(RadarDeviceTest, DeviceInfoComesFromTheBoard)
{
    open(kZR4310);
    // A reference, so the second update further down is visible through it.
    const DeviceInfo& info = *cfg.deviceInfo();
    EXPECT_EQ(info.deviceName(), QStringLiteral("ZR4310"));
    EXPECT_EQ(info.radarType(), RadarConstants::ZR4310);
    EXPECT_EQ(info.numRxAntennas(), 3);
    EXPECT_EQ(info.numTxAntennas(), 1);
    EXPECT_EQ(info.minRfFrequencyHz(), 57000000000ull);
    EXPECT_EQ(info.maxRfFrequencyHz(), 64000000000ull);
    EXPECT_EQ(info.deviceFirmwareNumber(), QStringLiteral("v2.1.0"));
    EXPECT_FALSE(info.deviceFirmwareName().isEmpty());
    EXPECT_EQ(info.deviceType(), uint32_t(QDX_DEVICE_TYPE_ZR4310));

    // The version is asked from the board anew, not remembered from the open. getFirmwareVersion()
    // gives the bare number, while the device info puts a "v" in front.
    qdx_sim_set_firmware_version(kZR4310, 3, 12, 7);
    EXPECT_EQ(device.getFirmwareVersion(), QStringLiteral("3.12.7"));
    device.updateDeviceInfo(*cfg.deviceInfo());
    EXPECT_EQ(info.deviceFirmwareNumber(), QStringLiteral("v3.12.7"));
}

// The board's own version text against the shipped image names: an older
// board is offered the newer image, a board at or past it nothing.
TEST_F(RadarDeviceTest, BoardVersionMeetsTheShippedImages)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path() + QStringLiteral("/");
    // The version is taken from the file name; the content is filler. Both files are written
    // before the source is built on the folder.
    for (const char* name : {"RadarBaseboardHBX9_v2.1.0.bin", "RadarBaseboardHBX9_v2.3.0.bin"})
    {
        QFile image(folder + QString::fromLatin1(name));
        ASSERT_TRUE(image.open(QIODevice::WriteOnly));
        image.write(QByteArray(4096, '\x33'));
    }
    const RadarFirmwareSource source(folder);
    ASSERT_TRUE(device.connectDevice(QString::fromLatin1(kZR4310), QDX_SHIELD_TYPE_ZR4310));

    // Parts are compared as numbers from left to right. 2.2.9 is older than 2.3.0 although its
    // last part is larger, and 2.10.0 is newer because 10 > 3, where a text comparison would offer
    // 2.3.0. An empty text means that nothing is offered.
    const struct
    {
        uint32_t major, minor, build;
        const char* offered;
    } cases[] = {{2, 1, 0, "2.3.0"}, {2, 2, 9, "2.3.0"}, {2, 3, 0, ""}, {2, 10, 0, ""}, {3, 0, 0, ""}};
    for (const auto& c : cases)
    {
        qdx_sim_set_firmware_version(kZR4310, c.major, c.minor, c.build);
        EXPECT_EQ(source.checkIfNewFirmwareIsAvailable(device.getFirmwareVersion()),
                  QString::fromLatin1(c.offered))
            << c.major << "." << c.minor << "." << c.build;
    }
}

TEST_F(RadarDeviceTest, DeviceNameIsTheFirstWordOfTheDescription)
{
    // The name ends at the first space. A leading space therefore gives an empty name, and a
    // description without a space is taken whole.
    const struct
    {
        const char* description;
        const char* name;
    } cases[] = {{"ZR4311P 60 GHz radar", "ZR4311P"}, {" ZR4310 leading space", ""}, {"ZR4330", "ZR4330"}};
    ASSERT_TRUE(device.connectDevice(QString::fromLatin1(kZR4310), QDX_SHIELD_TYPE_ZR4310));
    for (const auto& c : cases)
    {
        sdk.description = c.description;
        // A new record per case, so an earlier name cannot remain and pass for the result.
        DeviceInfo info;
        device.updateDeviceInfo(info);
        EXPECT_EQ(info.deviceName(), QString::fromLatin1(c.name)) << c.description;
    }
}

TEST_F(RadarDeviceTest, FailedInfoQueriesAreLoggedAndLeaveTheRestFilled)
{
    LogCapture log;
    ASSERT_TRUE(device.connectDevice(QString::fromLatin1(kZR4310), QDX_SHIELD_TYPE_ZR4310));
    // Each query fails on its own: with the info and type calls refused, the name falls back to
    // "N/A" while the firmware number is still read.
    qdx_sim_inject_error(QDX_SIM_OP_DEVICE_INFO, kZR4310, QDX_ERROR_COMMUNICATION, 1);
    qdx_sim_inject_error(QDX_SIM_OP_DEVICE_TYPE, kZR4310, QDX_ERROR_COMMUNICATION, 1);
    DeviceInfo info;
    device.updateDeviceInfo(info);
    EXPECT_EQ(info.deviceName(), QStringLiteral("N/A"));
    EXPECT_EQ(info.deviceFirmwareNumber(), QStringLiteral("v2.1.0"));
    // The type is taken in every case, also the SDK's value of a failure.
    EXPECT_NE(info.deviceType(), 7u);
    EXPECT_TRUE(log.contains(QtCriticalMsg, QStringLiteral("Failed to get device info:")));
    EXPECT_TRUE(log.contains(QtCriticalMsg, QStringLiteral("Failed to get device type:")));

    // A failed version query gives an empty text. Like the two failures above it is logged and
    // raises no event.
    qdx_sim_inject_error(QDX_SIM_OP_DEVICE_FIRMWARE_INFO, kZR4310, QDX_ERROR_COMMUNICATION, 1);
    EXPECT_EQ(device.getFirmwareVersion(), QString());
    EXPECT_TRUE(log.contains(QtCriticalMsg, QStringLiteral("Failed to get firmware information:")));
    EXPECT_EQ(events.size(), 0);
}

TEST_F(RadarDeviceTest, FrameFetchBudgetFollowsTheFramePeriod)
{
    // The budget is 3.75 frame periods but at least 300 ms. 0.05 s would give 187.5 ms and is
    // lifted to 300; 0.08 s lands exactly on 300; 0.2 s gives 750. A period of zero also gets the
    // minimum.
    const struct
    {
        float period;
        double budget;
    } cases[] = {{0.05f, 300.0}, {0.0f, 300.0}, {0.08f, 300.0}, {0.2f, 750.0}, {1.0f, 3750.0}};
    for (const auto& c : cases)
        EXPECT_NEAR(RadarDevice::frameFetchBudgetMs(c.period), c.budget, 1e-3) << c.period;
}

TEST_F(RadarDeviceTest, FramesMatchTheConfigurationAndAreNeverOverwrittenWhileHeld)
{
    configured(kZR4310);
    // The pair's first value says whether acquisition may go on, the second is the frame. They are
    // independent: a fetch can deliver no frame and still ask the caller to continue.
    auto first = device.getFrame(cfg);
    ASSERT_TRUE(first.first);
    ASSERT_TRUE(first.second);
    EXPECT_EQ(first.second->num_rx, 1);
    EXPECT_EQ(first.second->mat[0].rows, cfg.parameters()->numChirpsPerFrame());
    EXPECT_EQ(first.second->mat[0].cols, cfg.parameters()->numSamplesPerChirp());

    // A frame someone still holds is not the one the next fetch fills.
    const float* held = first.second->mat[0].data;
    // The start of the first matrix is copied by value, to be compared with the held buffer after
    // the second fetch.
    const std::vector<float> kept(held, held + first.second->mat[0].cols * 4);
    auto second = device.getFrame(cfg);
    ASSERT_TRUE(second.second);
    EXPECT_NE(second.second.get(), first.second.get());
    EXPECT_TRUE(std::equal(kept.begin(), kept.end(), held));

    // Released frames come back instead of new allocations.
    const qdx_Frame_R_t* a = first.second.get();
    const qdx_Frame_R_t* b = second.second.get();
    first.second.reset();
    second.second.reset();
    // Each frame is released at the end of its round, so one free buffer is enough and a third
    // address would mean a new allocation.
    for (int i = 0; i < 5; ++i)
    {
        const auto next = device.getFrame(cfg);
        ASSERT_TRUE(next.second);
        EXPECT_TRUE(next.second.get() == a || next.second.get() == b);
    }
    EXPECT_EQ(events.size(), 0);
}

TEST_F(RadarDeviceTest, MimoFramesHoldOneMatrixPerAntennaPair)
{
    // open() and not configured(), because the antennas have to be chosen before the configuration
    // is applied. 3 Rx x 2 Tx give the 6 matrices.
    open(kZR4330);
    cfg.metrics()->rx()->setFromIndexes({1, 2, 3});
    cfg.metrics()->tx()->setFromIndexes({1, 2});
    ASSERT_TRUE(device.setConfiguration(cfg));
    const auto fetched = device.getFrame(cfg);
    ASSERT_TRUE(fetched.second);
    EXPECT_EQ(fetched.second->num_rx, 6);
}

TEST_F(RadarDeviceTest, FrozenBoardGivesUpAfterTheBudget)
{
    configured(kZR4310);
    qdx_sim_freeze(kZR4310, 1);
    QElapsedTimer timer;
    timer.start();
    // Reset after the set-up, so the count covers this one call.
    sdk.fetches = 0;
    const auto fetched = device.getFrame(cfg);
    // The budget follows the metrics handed to getFrame(). A period of 0.1 s gives 375 ms, which
    // is above the 300 ms minimum.
    const double budgetMs = RadarDevice::frameFetchBudgetMs(cfg.metrics()->frameRepetitionTimeS());
    EXPECT_GE(double(timer.nsecsElapsed()) / 1e6, budgetMs);
    // And no later: every fetch waits at least its time-out of board time
    // (a tenth in real time here), so a fetch loop that went on past the
    // budget asks for more than this; a slow machine asks for fewer.
    EXPECT_LE(sdk.fetches.load(), static_cast<int>(budgetMs * 10.0 / RadarDevice::kFetchTimeoutMs) + 2);
    // Giving up ends the acquisition: no frame and no going on. The many timeouts are reported as
    // one event, not one for each.
    EXPECT_FALSE(fetched.first);
    EXPECT_FALSE(fetched.second);
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events.events().first().code, RadarEventCode::DeviceCommunicationError);
    EXPECT_EQ(events.events().first().message,
              QStringLiteral("Too many timeouts occurred. Please reconnect device again."));
    EXPECT_EQ(events.events().first().details, QString::fromUtf8(sdk.errorText(QDX_ERROR_FRAME_TIMEOUT)));
}

TEST_F(RadarDeviceTest, AStopRequestEndsTheTimeoutLoopWithoutAnEvent)
{
    configured(kZR4310);
    cfg.metrics()->setFrameRepetitionTimeS(5.0f); // a budget of 18.75 s
    qdx_sim_freeze(kZR4310, 1);
    // Starts as true, so the false checked later has to come from getFrame().
    std::pair<bool, SharedFrame> fetched{true, nullptr};
    QThread* worker = QThread::create([&] { fetched = device.getFrame(cfg); });
    worker->start();
    // Gives the worker time to get into its timeout loop, so the request meets a running fetch.
    QThread::msleep(100);
    worker->requestInterruption();
    // Well inside the budget: only the interruption can end the call.
    ASSERT_TRUE(worker->wait(10000));
    delete worker;
    EXPECT_FALSE(fetched.first);
    EXPECT_EQ(events.size(), 0);

    // Asked to stop before the first fetch.
    QThread* stopped = QThread::create(
        [&]
        {
            // Requested from inside the thread, so the flag is set before getFrame() starts,
            // without any timing between threads.
            QThread::currentThread()->requestInterruption();
            fetched = device.getFrame(cfg);
        });
    stopped->start();
    ASSERT_TRUE(stopped->wait(10000));
    delete stopped;
    EXPECT_FALSE(fetched.first);
    EXPECT_EQ(events.size(), 0);
}

TEST_F(RadarDeviceTest, TheGuiThreadsCallsDoNotWaitForTheWorkersFrameWait)
{
    configured(kZR4310);
    // The SDK double keeps the next fetch inside the call until the flag is cleared, which makes
    // the overlap certain instead of a matter of timing.
    sdk.holdFetch = true;
    QThread* worker = QThread::create([&] { device.getFrame(cfg); });
    worker->start();
    QElapsedTimer bound;
    bound.start();
    // Waits until the worker has really entered the fetch. The bound turns a worker that never
    // gets there into a failed assertion and not an endless loop.
    while (!sdk.insideHeldFetch && bound.elapsed() < 20000)
        QThread::msleep(1);
    ASSERT_TRUE(sdk.insideHeldFetch);

    // What a slider's recalculation and the view's queries do, while the
    // worker is still inside the board's wait.
    EXPECT_TRUE(device.recalculateConfiguration(cfg));
    EXPECT_EQ(device.getNumRxAntennas(), 3);
    EXPECT_TRUE(device.isConnected());
    // Still held: the calls above finished during the wait and not after it. A lock kept across
    // the fetch would block them, as the release comes further down on this same thread.
    EXPECT_TRUE(sdk.insideHeldFetch);

    // Has to come before the wait, since the worker cannot leave the held fetch until then.
    sdk.holdFetch = false;
    ASSERT_TRUE(worker->wait(30000));
    delete worker;
}

TEST_F(RadarDeviceTest, FetchFailuresRaiseTheEventOfTheirCode)
{
    configured(kZR4310);
    // An overflow loses a frame but leaves the acquisition usable, so the caller may go on. A lost
    // connection or a bad configuration tells the caller to stop.
    const struct
    {
        uint32_t injected;
        bool goOn;
        RadarEventCode code;
        const char* message;
    } cases[] = {
        {QDX_ERROR_FIFO_OVERFLOW, true, RadarEventCode::FifoOverflow, "Fetching next frame failed"},
        {QDX_ERROR_COMMUNICATION_LOST, false, RadarEventCode::DeviceCommunicationError,
         "Communication with device failed"},
        {QDX_ERROR_INVALID_CONFIG, false, RadarEventCode::AcquisitionError,
         "Cannot fetch data from Radar. Please restart acquisition and try again"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.message);
        events.clear();
        // The count of 2 matches the two fetches below, one error for each.
        qdx_sim_inject_error(QDX_SIM_OP_NEXT_FRAME, kZR4310, c.injected, 2);
        for (int i = 0; i < 2; ++i)
        {
            const auto fetched = device.getFrame(cfg);
            EXPECT_EQ(fetched.first, c.goOn);
            EXPECT_FALSE(fetched.second);
        }
        // One event per occurrence.
        ASSERT_EQ(events.size(), 2);
        for (const Event& event : events.events())
        {
            EXPECT_EQ(event.code, c.code);
            EXPECT_EQ(event.message, QString::fromLatin1(c.message));
            EXPECT_EQ(event.details, QString::fromUtf8(sdk.errorText(c.injected)));
        }
        // With the injected errors used up the next fetch delivers again, also after a failure
        // that told the caller to stop. The following case thus starts from a working board.
        EXPECT_TRUE(device.getFrame(cfg).second);
    }
}

TEST_F(RadarDeviceTest, DisconnectedDeviceAnswersWithNeutralValuesAndNoEvents)
{
    open(kZR4310);
    device.disconnectDevice();
    // Without a handle the fetch tells the caller to stop, but unlike a lost connection it raises
    // no event.
    const auto fetched = device.getFrame(cfg);
    EXPECT_FALSE(fetched.first);
    EXPECT_FALSE(fetched.second);
    EXPECT_TRUE(std::isnan(device.getTemperature()));
    EXPECT_EQ(device.getFirmwareVersion(), QString());
    device.stopAcquisition();
    // A value is planted first, so the empty list shows that the update clears old readings even
    // when it cannot read new ones.
    cfg.deviceInfo()->setDeviceTxPower({1.0f});
    device.updateTxPower(cfg);
    EXPECT_TRUE(cfg.deviceInfo()->deviceTxPower().isEmpty());
    DeviceInfo info;
    device.updateDeviceInfo(info);
    EXPECT_EQ(info.deviceName(), QStringLiteral("N/A"));
    EXPECT_EQ(events.size(), 0);
}

TEST_F(RadarDeviceTest, StopFailuresAreReported)
{
    LogCapture log;
    configured(kZR4310);
    device.stopAcquisition();
    EXPECT_EQ(events.size(), 0);

    // Here the call itself succeeds but its result is false. That is worth a warning in the log,
    // whereas a real error code, as below, becomes an event.
    qdx_sim_inject_error(QDX_SIM_OP_STOP_ACQUISITION, kZR4310, QDX_SIM_EMPTY_RESULT, 1);
    device.stopAcquisition();
    EXPECT_EQ(events.size(), 0);
    EXPECT_TRUE(
        log.contains(QtWarningMsg, QStringLiteral("Cannot stop acquisition - returned result is FALSE")));

    qdx_sim_inject_error(QDX_SIM_OP_STOP_ACQUISITION, kZR4310, QDX_ERROR_COMMUNICATION_LOST, 1);
    device.stopAcquisition();
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events.events().first().code, RadarEventCode::DeviceCommunicationError);
    EXPECT_EQ(events.events().first().message, QStringLiteral("Failed to stop acquisition"));

    // The next fetch starts the board again.
    EXPECT_TRUE(device.getFrame(cfg).second);
}

TEST_F(RadarDeviceTest, TemperatureFailuresByCode)
{
    LogCapture log;
    ASSERT_TRUE(device.connectDevice(QString::fromLatin1(kZR4310), QDX_SHIELD_TYPE_ZR4310));
    const float celsius = device.getTemperature();
    EXPECT_GT(celsius, 0.0f);
    EXPECT_LT(celsius, 100.0f);

    // Unsupported monitoring has its own event code, and both communication errors share one. The
    // last row raises no event, so its code and message are not looked at.
    const struct
    {
        uint32_t injected;
        int events;
        RadarEventCode code;
        const char* message;
    } cases[] = {
        {QDX_ERROR_TEMPERATURE_NOT_SUPPORTED, 1, RadarEventCode::TemperatureNotSupported,
         "Temperature monitoring is not supported"},
        {QDX_ERROR_COMMUNICATION, 1, RadarEventCode::DeviceCommunicationError,
         "Communication with device failed"},
        {QDX_ERROR_COMMUNICATION_LOST, 1, RadarEventCode::DeviceCommunicationError,
         "Communication with device failed"},
        {QDX_ERROR_DOMAIN, 0, RadarEventCode::Error, nullptr},
    };
    for (const auto& c : cases)
    {
        events.clear();
        qdx_sim_inject_error(QDX_SIM_OP_TEMPERATURE, kZR4310, c.injected, 1);
        // NaN is the answer to each failure, so a caller cannot mistake it for a temperature.
        EXPECT_TRUE(std::isnan(device.getTemperature())) << c.injected;
        ASSERT_EQ(events.size(), c.events) << c.injected;
        if (c.events)
        {
            EXPECT_EQ(events.events().first().code, c.code);
            EXPECT_EQ(events.events().first().message, QString::fromLatin1(c.message));
            EXPECT_EQ(events.events().first().details, QString::fromUtf8(sdk.errorText(c.injected)));
        }
    }
    EXPECT_TRUE(log.contains(QtCriticalMsg, QStringLiteral("Failed to get device temperature:")));
}

TEST_F(RadarDeviceTest, TxPowerListsEnabledAntennasWithAValue)
{
    LogCapture log;
    open(kZR4330);
    cfg.metrics()->tx()->setFromIndexes({1, 2});
    device.updateTxPower(cfg);
    EXPECT_EQ(cfg.deviceInfo()->deviceTxPower().size(), 2);

    // A reading that is not a number is left out.
    qdx_sim_set_tx_power(kZR4330, 1, std::numeric_limits<float>::quiet_NaN());
    device.updateTxPower(cfg);
    ASSERT_EQ(cfg.deviceInfo()->deviceTxPower().size(), 1);

    // A disabled antenna is not read at all.
    qdx_sim_set_tx_power(kZR4330, 0, 7.5f);
    qdx_sim_set_tx_power(kZR4330, 1, 3.0f);
    cfg.metrics()->tx()->setFromIndexes({2});
    device.updateTxPower(cfg);
    EXPECT_EQ(cfg.deviceInfo()->deviceTxPower(), QVector<float>{3.0f});

    // A failed read is logged and skipped.
    cfg.metrics()->tx()->setFromIndexes({1, 2});
    // The single error hits the first read, that of antenna 1. The list closes up, so 3.0 moves to
    // the front: a position in the list does not tell the antenna.
    qdx_sim_inject_error(QDX_SIM_OP_TX_POWER, kZR4330, QDX_ERROR_COMMUNICATION, 1);
    device.updateTxPower(cfg);
    EXPECT_EQ(cfg.deviceInfo()->deviceTxPower(), QVector<float>{3.0f});
    EXPECT_TRUE(log.contains(QtCriticalMsg, QStringLiteral("Failed to get TX_Power:")));
}

TEST_F(RadarDeviceTest, SetConfigurationDerivesParametersAndAppliesThem)
{
    open(kZR4310);
    // A wrong count is planted, so the 3 below has to come from the board.
    cfg.deviceInfo()->setNumRxAntennas(0);
    ASSERT_TRUE(device.setConfiguration(cfg));
    EXPECT_EQ(events.size(), 0);
    // Antenna counts come from the board.
    EXPECT_EQ(cfg.deviceInfo()->numRxAntennas(), 3);
    EXPECT_EQ(cfg.deviceInfo()->numTxAntennas(), 1);

    const RadarDeviceParameters& p = *cfg.parameters();
    EXPECT_EQ(p.numSamplesPerChirp(), 64u);
    EXPECT_EQ(p.numChirpsPerFrame(), 64u);
    EXPECT_EQ(p.mimoMode(), QStringLiteral("off"));
    EXPECT_FLOAT_EQ(p.frameRepetitionTimeS(), 0.1f);
    // Bandwidth c / (2 x range resolution).
    EXPECT_NEAR(299792458.0 / (2.0 * double(p.upperFrequencyHz() - p.lowerFrequencyHz())), 0.3, 1e-4);
    EXPECT_FLOAT_EQ(p.chirpTime(), 64.0f / 1000000.0f);
    EXPECT_GT(p.pulseRepetitionTimeS(), 0.0f);
    // With one Tx antenna the same antenna sends each chirp, so both times are equal.
    EXPECT_FLOAT_EQ(p.pulseRepetitionTimeS(), p.chirpRepetitionTimeS());
    EXPECT_EQ(cfg.deviceInfo()->deviceTxPower().size(), 1);

    // Read back through the SDK, which shows that the values reached the board and not just the
    // configuration.
    const QdxResult<qdx_Device_Config_t> applied = sdk.deviceConfig(device.deviceHandle());
    ASSERT_TRUE(applied.ok());
    EXPECT_EQ(applied.value.num_samples_per_chirp, 64u);
    // Mask 0x4 is bit 2, the third Rx antenna.
    EXPECT_EQ(applied.value.rx_mask, 0x4u);
    EXPECT_EQ(applied.value.lower_frequency_hz, p.lowerFrequencyHz());
}

TEST_F(RadarDeviceTest, MoreThanOneTxAntennaSwitchesTimeDivisionMimoOn)
{
    open(kZR4330);
    // Makes the SDK's translation answer with MIMO off, so the tdm below can only come from the
    // device, which sets it when more than one Tx antenna is enabled.
    sdk.forceMimoOff = true;
    cfg.metrics()->tx()->setFromIndexes({1, 2});
    ASSERT_TRUE(device.setConfiguration(cfg));
    EXPECT_EQ(cfg.parameters()->mimoMode(), QStringLiteral("tdm"));
    // The board has to get the same mode as the parameters, so the switch happens before the
    // configuration is sent.
    EXPECT_EQ(sdk.deviceConfig(device.deviceHandle()).value.mimo_mode, QDX_MIMO_TDM);

    // Recalculating never overrides what the SDK chose.
    ASSERT_TRUE(device.recalculateConfiguration(cfg));
    EXPECT_EQ(cfg.parameters()->mimoMode(), QStringLiteral("off"));
}

TEST_F(RadarDeviceTest, ClampingAsksForLimitsFiveTimesWithTheMetricsAdjustedSoFar)
{
    open(kZR4310);
    Metrics& m = *cfg.metrics();
    // Values outside their limits or off the allowed steps, one for each kind of adjustment:
    // integers are cut to their range, the maximum range moves to a power-of-two step.
    m.setSampleRateHz(5000000);
    m.setTxPowerLevel(40);
    m.setIfGainDB(5);
    m.setMaxRangeM(7.3f);
    m.setSpeedResolutionMs(0.05f);
    m.setFrameRepetitionTimeS(10.0f);
    // Saved before the call because the metrics are adjusted in place.
    const float centre = m.centerFrequencyHz();
    const uint32_t rxMask = m.rx()->mask();

    ASSERT_TRUE(device.recalculateConfiguration(cfg));
    ASSERT_EQ(sdk.limitQueries.size(), 5);
    // Pass 1 fixed the integers before pass 2 asked.
    EXPECT_EQ(sdk.limitQueries[1].sample_rate_hz, 2000000u);
    EXPECT_FLOAT_EQ(sdk.limitQueries[1].max_range_m, 7.3f);
    // Pass 2: 7.3 in [0.6, 19.2] becomes 2^4 x 0.6, before pass 3 asks.
    EXPECT_FLOAT_EQ(cfg.limits()->maxRangeMMin(), 0.6f);
    EXPECT_FLOAT_EQ(cfg.limits()->maxRangeMMax(), 19.2f);
    // log2(7.3 / 0.6) is about 3.6 and rounds to 4, hence 16 x 0.6 = 9.6 m.
    EXPECT_FLOAT_EQ(sdk.limitQueries[2].max_range_m, 9.6f);

    EXPECT_EQ(m.sampleRateHz(), 2000000u);
    EXPECT_EQ(m.txPowerLevel(), 31u);
    EXPECT_EQ(m.ifGainDB(), 18u);
    EXPECT_FLOAT_EQ(m.rangeResolutionM(), 0.3f);
    EXPECT_FLOAT_EQ(m.maxRangeM(), 9.6f);
    EXPECT_FLOAT_EQ(m.maxSpeedMs(), 2.45f);
    // Pass 4: 0.05 lies between 2 and 4 steps of the minimum; 4 is nearer in log.
    const float step = cfg.limits()->speedResolutionMsMin();
    EXPECT_FLOAT_EQ(m.speedResolutionMs(), 2.0f * step) << step;
    EXPECT_FLOAT_EQ(m.frameRepetitionTimeS(), 5.0f);
    // Never adjusted.
    EXPECT_EQ(m.centerFrequencyHz(), centre);
    EXPECT_EQ(m.rx()->mask(), rxMask);
    // The limits of the last pass are kept.
    EXPECT_EQ(cfg.limits()->sampleRateHzMax(), 2000000u);
    EXPECT_FLOAT_EQ(cfg.limits()->frameRepetitionTimeSMax(), 5.0f);
    // Nothing went to the board.
    EXPECT_FALSE(sdk.deviceConfig(device.deviceHandle()).ok());
    EXPECT_EQ(events.size(), 0);
}

TEST_F(RadarDeviceTest, EachPassSeesTheLimitsOfTheMetricsBeforeIt)
{
    open(kZR4310);
    Metrics& m = *cfg.metrics();
    // At 100 m/s a chirp holds at most 8 samples: pass 2 cuts the range to
    // 1.2 m, and with the shorter chirp pass 3 then allows the speed.
    m.setMaxSpeedMs(100.0f);
    ASSERT_TRUE(device.recalculateConfiguration(cfg));
    // 1.2 m is 2 x the 0.6 m minimum. At a resolution of 0.3 m it takes 2 x 1.2 / 0.3 = 8 samples,
    // the number checked at the end.
    EXPECT_FLOAT_EQ(m.maxRangeM(), 1.2f);
    EXPECT_FLOAT_EQ(sdk.limitQueries[2].max_range_m, 1.2f);
    EXPECT_FLOAT_EQ(m.maxSpeedMs(), 100.0f);
    EXPECT_GT(cfg.limits()->maxSpeedMsMax(), 100.0f);
    EXPECT_EQ(cfg.parameters()->numSamplesPerChirp(), 8u);
}

TEST_F(RadarDeviceTest, FailedLimitQueryStopsTheClampAndTheApply)
{
    open(kZR4310);
    // Above the limit of 31, so a clamp that wrote back its partial result would change it.
    cfg.metrics()->setTxPowerLevel(40);
    // Two passes succeed before this one fails, so there is partial work that could leak into the
    // configuration.
    sdk.failLimitsOnQuery = 3;
    EXPECT_FALSE(device.setConfiguration(cfg));
    EXPECT_EQ(sdk.limitQueries.size(), 3);
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events.events().first().code, RadarEventCode::Error);
    EXPECT_EQ(events.events().first().message, QStringLiteral("Failed to get metric limits"));
    EXPECT_EQ(events.events().first().details, QStringLiteral("limits refused"));
    // Nothing copied back, nothing applied.
    EXPECT_EQ(cfg.metrics()->txPowerLevel(), 40u);
    EXPECT_EQ(cfg.limits()->txPowerLevelMax(), std::numeric_limits<uint32_t>::max());
    EXPECT_TRUE(sdk.translated.isEmpty());
    EXPECT_FALSE(sdk.deviceConfig(device.deviceHandle()).ok());
}

TEST_F(RadarDeviceTest, ApplyFailuresAfterTheClampAreReported)
{
    // The two steps after the clamp, in their order: translating the metrics, then sending the
    // result. A failure in either ends the call with one event.
    const struct
    {
        qdx_Sim_Op_t op;
        const char* message;
    } cases[] = {{QDX_SIM_OP_TRANSLATE_METRICS, "Cannot translate metrics to config"},
                 {QDX_SIM_OP_SET_CONFIG, "Cannot set device config"}};
    open(kZR4310);
    for (const auto& c : cases)
    {
        events.clear();
        qdx_sim_inject_error(c.op, kZR4310, QDX_ERROR_COMMUNICATION, 1);
        EXPECT_FALSE(device.setConfiguration(cfg));
        ASSERT_EQ(events.size(), 1) << c.message;
        EXPECT_EQ(events.events().first().code, RadarEventCode::Error);
        EXPECT_EQ(events.events().first().message, QString::fromLatin1(c.message));
        EXPECT_EQ(events.events().first().details, QString::fromUtf8(sdk.errorText(QDX_ERROR_COMMUNICATION)));
    }
    // Neither attempt may leave a configuration on the board.
    EXPECT_FALSE(sdk.deviceConfig(device.deviceHandle()).ok());
}

TEST_F(RadarDeviceTest, RecalculationRaisesTheMaxRangeToTheTrueMinimumOnlyForTheSdk)
{
    open(kZR4310);
    // The minimum is twice the resolution: 2 x 0.3117 = 0.6234 m, shown rounded as 0.6. The 0.3 m
    // set below is under both.
    cfg.metrics()->setRangeResolutionM(0.3117f); // minimum max range 0.6234
    cfg.metrics()->setMaxRangeM(0.3f);
    ASSERT_TRUE(device.recalculateConfiguration(cfg));
    EXPECT_FLOAT_EQ(cfg.limits()->unroundedMaxRangeMMin(), 0.6234f);
    EXPECT_FLOAT_EQ(cfg.limits()->maxRangeMMin(), 0.6f);
    EXPECT_FLOAT_EQ(cfg.metrics()->maxRangeM(), 0.6f);
    ASSERT_FALSE(sdk.translated.isEmpty());
    // The visible 0.6 m is below the true minimum, so the SDK is given 0.6234 while the metrics
    // keep the rounded value. This makes 2 x 0.6234 / 0.3117 = 4 samples; with 0.6 it would be
    // about 3.85.
    EXPECT_FLOAT_EQ(sdk.translated.last().max_range_m, 0.6234f);
    EXPECT_EQ(cfg.parameters()->numSamplesPerChirp(), 4u);
}

TEST_F(RadarDeviceTest, ApplicationDefaultsComeFromTheSdk)
{
    open(kZR4310);
    // The application selects which defaults are fetched, so it has to be set before each call.
    cfg.setApplication(RadarConstants::PresenceSensing);
    device.getDefaultApplicationConfig(cfg);
    const PresenceSensingConfig& ps = *cfg.presencesensing();
    EXPECT_FLOAT_EQ(ps.minDetectionRange(), 0.3f);
    EXPECT_FLOAT_EQ(ps.maxDetectionRange(), 5.0f);
    EXPECT_FLOAT_EQ(ps.rangeHysteresisPercentage(), 10.0f);
    EXPECT_EQ(ps.presenceConfirmCount(), 2u);
    EXPECT_EQ(ps.absenceConfirmCount(), 10u);

    cfg.setApplication(RadarConstants::Segmentation);
    device.getDefaultApplicationConfig(cfg);
    const SegmentationConfiguration& seg = *cfg.segmentation();
    // Three segments of 40 degrees, 120 in total.
    EXPECT_EQ(seg.segmentsDegrees(), (QVector<float>{40.0f, 40.0f, 40.0f}));
    EXPECT_GT(seg.maxNumTracks(), 0u);
    EXPECT_EQ(seg.numSamplesPerChirp(), 128u);
    EXPECT_EQ(events.size(), 0);
}

TEST_F(RadarDeviceTest, FailedApplicationDefaultsKeepTheSettings)
{
    open(kZR4311P);
    // Both values differ from the SDK's 0.3 and 5.0 m, so an overwrite after the failure would
    // show.
    cfg.presencesensing()->setMinDetectionRange(0.5f);
    cfg.presencesensing()->setMaxDetectionRange(3.0f);
    cfg.setApplication(RadarConstants::PresenceSensing);
    qdx_sim_inject_error(QDX_SIM_OP_PRESENCE_SENSING_DEFAULT_CONFIG, nullptr, QDX_ERROR_DEVICE_REQUIREMENT,
                         1);
    device.getDefaultApplicationConfig(cfg);
    EXPECT_EQ(events.messages(),
              QStringList{QStringLiteral("Failed to get default presence sensing configuration from SDK")});
    EXPECT_FLOAT_EQ(cfg.presencesensing()->minDetectionRange(), 0.5f);
    EXPECT_FLOAT_EQ(cfg.presencesensing()->maxDetectionRange(), 3.0f);

    // Segmentation needs three Rx antennas; the ZR4311P has one.
    events.clear();
    // Two segments of 60 degrees, unlike the default three of 40, so that kept settings can be
    // told from loaded ones.
    cfg.segmentation()->setSegmentListSize(2);
    cfg.setApplication(RadarConstants::Segmentation);
    device.getDefaultApplicationConfig(cfg);
    // One failure gives two events in this order: the first carries the reason in its details, the
    // second names the failed task and has none.
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events.events()[0].message, QStringLiteral("Cannot get default config for segmentation"));
    EXPECT_FALSE(events.events()[0].details.isEmpty());
    EXPECT_EQ(events.events()[1].message,
              QStringLiteral("Failed to get default configuration for Segmentation calculations"));
    EXPECT_TRUE(events.events()[1].details.isEmpty());
    EXPECT_EQ(cfg.segmentation()->segmentsDegrees(), (QVector<float>{60.0f, 60.0f}));

    events.clear();
    // No application means no defaults to fetch, which is not an error.
    cfg.setApplication(RadarConstants::None);
    device.getDefaultApplicationConfig(cfg);
    EXPECT_EQ(events.size(), 0);
}
} // namespace
