/*
 * Checks that the Core interfaces work through Qt's meta-object system as well as by plain virtual
 * calls: properties read by name, a slot called by name, and signals connected to interface slots.
 * Small fakes implement the interfaces with fixed answers or record what they are given, so a test
 * acts on one side and inspects the other. The device and flasher signals run over direct and then
 * queued connections; the queued round needs its argument types registered beforehand and a pass
 * of the event loop before its checks.
 */
#include <Core/CoreMetaTypes.h>
#include <Core/IDeviceChangeNotifier.h>
#include <Core/IDeviceRegister.h>
#include <Core/IFlasherRegister.h>
#include <Core/IPlayback.h>
#include <Core/IPlaybackRegister.h>

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace
{
// Keeps just enough state to move: flash() takes progress from 0 to 100 and the status from
// NOT_STARTED to FINISHED_SUCCESS, and clear() takes both back. It has no Q_OBJECT, so the
// properties and slots reached by name are those IFlasher declares.
class FakeFlasher : public IFlasher
{
public:
    const std::string& name() const override { return m_name; }
    int progress() const override { return m_progress; }
    FlasherStatus::Status status() const override { return m_status; }
    QString message() const override { return QStringLiteral("done"); }
    QUrl firmwareDir() const override { return QUrl::fromLocalFile("/firmware"); }
    QString filenamePattern() const override { return QStringLiteral("*.bin"); }
    void flash(const QString&) override
    {
        // Both fields change before the signal: a directly connected receiver runs inside the emit
        // and would otherwise read the old values.
        m_progress = 100;
        m_status = FlasherStatus::FINISHED_SUCCESS;
        emit statusChanged();
    }
    void clear() override
    {
        // No signal goes out here, so the effect has to be read back from the getters.
        m_progress = 0;
        m_status = FlasherStatus::NOT_STARTED;
    }

private:
    std::string m_name = "ttyACM0";
    int m_progress = 0;
    FlasherStatus::Status m_status = FlasherStatus::NOT_STARTED;
};

class FakeDevice : public IDevice
{
public:
    const QString& name() const override { return m_name; }
    bool connect() override { return true; }
    void disconnect() override {}
    void startAcquisition() override {}
    void stopAcquisition() override {}
    bool isAcquisitionActive() const override { return false; }
    bool isValid() const override { return true; }

private:
    QString m_name = QStringLiteral("board 1");
};

// Unregistering notes the name and leaves `devices` alone, so after a found and gone pair the test
// can still check which pointer arrived.
class RecordingDeviceRegister : public IDeviceRegister
{
public:
    void registerDevice(std::shared_ptr<IDevice> device) override { devices.push_back(device); }
    void unregisterDevice(QString name) override { removed.append(name); }
    std::vector<std::shared_ptr<IDevice>> devices;
    QStringList removed;
};

class RecordingFlasherRegister : public IFlasherRegister
{
public:
    void registerFlasher(std::shared_ptr<IFlasher> flasher) override { flashers.push_back(flasher); }
    void unregisterFlasher(std::string name) override { removed.push_back(name); }
    std::vector<std::shared_ptr<IFlasher>> flashers;
    std::vector<std::string> removed;
};

// What a module does: announce its objects through its own signals.
class Announcer : public QObject
{
    Q_OBJECT
signals:
    // The parameter types match those of the register slots. A queued connection copies them into
    // its event, and the copied shared_ptr keeps the object alive until delivery.
    void deviceFound(std::shared_ptr<IDevice> device);
    void deviceGone(QString name);
    void flasherFound(std::shared_ptr<IFlasher> flasher);
    void flasherGone(std::string name);
};
} // namespace

TEST(Interfaces, FlasherPropertiesAndSlotReachTheImplementation)
{
    FakeFlasher flasher;
    QSignalSpy status(&flasher, &IFlasher::statusChanged);
    flasher.flash("/firmware/board.bin");
    EXPECT_EQ(status.count(), 1);
    const QVariant value = flasher.property("status");
    EXPECT_EQ(value.value<FlasherStatus::Status>(), FlasherStatus::FINISHED_SUCCESS);
    // The variant also converts to the enumerator's number, so renumbering the enum fails here
    // even where every use by name still compiles.
    EXPECT_EQ(value.toInt(), 7);
    EXPECT_EQ(flasher.property("progress").toInt(), 100);
    EXPECT_EQ(flasher.property("message").toString(), QStringLiteral("done"));
    EXPECT_EQ(flasher.property("firmwareDir").toUrl(), QUrl::fromLocalFile("/firmware"));
    EXPECT_EQ(flasher.property("filenamePattern").toString(), QStringLiteral("*.bin"));

    // The slot is looked up by name at run time, and the call returns false if the interface does
    // not expose it; the two checks after it show that the override ran.
    ASSERT_TRUE(QMetaObject::invokeMethod(&flasher, "clear"));
    EXPECT_EQ(flasher.status(), FlasherStatus::NOT_STARTED);
    EXPECT_EQ(flasher.property("progress").toInt(), 0);
}

TEST(Interfaces, RegisterSlotsReceiveWhatModulesSignal)
{
    // Has to come before the signals are emitted: Qt cannot queue arguments of a type its
    // meta-type system does not know.
    registerCoreMetaTypes();
    for (Qt::ConnectionType type : {Qt::DirectConnection, Qt::QueuedConnection})
    {
        SCOPED_TRACE(type);
        Announcer module;
        RecordingDeviceRegister devices;
        RecordingFlasherRegister flashers;
        QObject::connect(&module, &Announcer::deviceFound, &devices, &IDeviceRegister::registerDevice, type);
        QObject::connect(&module, &Announcer::deviceGone, &devices, &IDeviceRegister::unregisterDevice, type);
        QObject::connect(&module, &Announcer::flasherFound, &flashers, &IFlasherRegister::registerFlasher,
                         type);
        QObject::connect(&module, &Announcer::flasherGone, &flashers, &IFlasherRegister::unregisterFlasher,
                         type);

        auto device = std::make_shared<FakeDevice>();
        auto flasher = std::make_shared<FakeFlasher>();
        emit module.deviceFound(device);
        emit module.deviceGone(device->name());
        emit module.flasherFound(flasher);
        emit module.flasherGone(flasher->name());
        // Delivers the four queued calls in the order they were emitted. In the direct round the
        // slots have already run inside the emits.
        QCoreApplication::processEvents();

        ASSERT_EQ(devices.devices.size(), 1u);
        EXPECT_EQ(devices.devices.front(), device);
        EXPECT_EQ(devices.removed, QStringList{"board 1"});
        ASSERT_EQ(flashers.flashers.size(), 1u);
        EXPECT_EQ(flashers.flashers.front(), flasher);
        EXPECT_EQ(flashers.removed, std::vector<std::string>{"ttyACM0"});
    }
}

TEST(Interfaces, PlaybackRegisterAndNotifierAreUsableAsServices)
{
    class Playback : public IPlayback
    {
    public:
        bool isSupportedFile(const QString& path) const override { return path.endsWith(".raw.bin"); }
        bool load(const QUrl&) override
        {
            emit isActiveChanged(true);
            return true;
        }
        void pause() override {}
        void resume() override {}
        void stop() override {}
        bool isPaused() const override { return false; }
        bool isActive() const override { return true; }
        int totalFramesNumber() const override { return 3; }
    };
    class Menu : public IPlaybackRegister
    {
    public:
        void registerPlayback(IPlayback* playback) override { current = playback; }
        void unregisterPlayback(IPlayback* playback) override
        {
            // Only the current playback clears the pointer: after registering A and then B,
            // unregistering A leaves B in place.
            if (current == playback)
                current = nullptr;
        }
        IPlayback* current = nullptr;
    };
    Playback playback;
    Menu menu;
    IPlaybackRegister& service = menu;
    service.registerPlayback(&playback);
    // The spy must exist before load(), which emits before it returns.
    QSignalSpy active(&playback, &IPlayback::isActiveChanged);
    EXPECT_TRUE(menu.current->isSupportedFile("a.raw.bin"));
    EXPECT_TRUE(menu.current->load(QUrl::fromLocalFile("/a.raw.bin")));
    ASSERT_EQ(active.count(), 1);
    EXPECT_TRUE(active.at(0).at(0).toBool());
    service.unregisterPlayback(&playback);
    EXPECT_EQ(menu.current, nullptr);

    // Created directly, so the notifier has to stay a concrete class.
    IDeviceChangeNotifier notifier;
    QSignalSpy changes(&notifier, &IDeviceChangeNotifier::deviceChangeNotify);
    emit notifier.deviceChangeNotify();
    EXPECT_EQ(changes.count(), 1);
}

#include "TestInterfaces.moc"
