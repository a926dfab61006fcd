/*
 * Checks how RadarCoordinator picks one of several mode coordinators by the pair of shield type
 * and user mode, and how it relays their state. The fakes write their calls into a shared journal,
 * so tests can compare the order of calls across modes, while signal spies watch what the
 * coordinator reports outward. Later tests put RadarDeviceProxy objects on top, each bound to one
 * board uuid, and check that they act and report for that board alone. The fakes emit their
 * signals synchronously, so results can be checked right after a call.
 */
#include <Radar/Common/IRadarSubmoduleCoordinator.h>
#include <Radar/RadarCoordinator.h>
#include <Radar/RadarDeviceProxy.h>

#include <Core/JSONConfigurationObject.h>

#include "QtPrinting.h"
#include <QJsonDocument>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <vector>

namespace
{
// A mode's coordinator that records what it is asked to do.
class FakeCoordinator : public IRadarSubmoduleCoordinator
{
public:
    // The journal is borrowed and must outlive the fake. Fakes given the same journal leave their
    // calls in one common order.
    FakeCoordinator(const QString& name, QList<QPair<int, QString>> modes, std::vector<QString>* journal)
        : m_name(name), m_modes(std::move(modes)), m_journal(journal)
    {
    }

    void onRadarEvent(RadarEventCode code, QString message, QString) override
    {
        events.push_back({code, message});
    }
    const QString& name() const override { return m_name; }
    QString uuid() const override { return m_uuid; }
    int shieldType() const override { return m_shieldType; }
    bool isConnected() const override { return m_connected; }
    bool connect(const QString& uuid, int shieldType) override
    {
        // Written before the accept check, so a refused connect also shows in the journal.
        m_journal->push_back(m_name + " connect " + uuid);
        if (!accept)
            return false;
        m_uuid = uuid;
        m_shieldType = shieldType;
        // At this point the acquisition signal goes out while isConnected() is still false, an
        // order that listeners have to cope with.
        if (startOnConnect) // some modes start acquiring before they report the connection
            startAcquisition();
        m_connected = true;
        emit isConnectedChanged(true);
        return true;
    }
    void disconnect() override
    {
        m_journal->push_back(m_name + " disconnect");
        // Without a connection only the journal entry remains and no signal is emitted.
        if (!m_connected)
            return;
        if (m_acquiring)
        {
            // The acquisition ends before the connection does, each flag being cleared before its
            // signal so that a slot reads the new state. No "stop" entry is written on this path.
            m_acquiring = false;
            emit isAcquisitionActiveChanged(false);
        }
        m_connected = false;
        emit isConnectedChanged(false);
    }
    void startAcquisition() override
    {
        m_journal->push_back(m_name + " start");
        m_acquiring = true;
        emit isAcquisitionActiveChanged(true);
    }
    // Only records the request; m_acquiring stays true until disconnect() clears it.
    void stopAcquisition() override { m_journal->push_back(m_name + " stop"); }
    bool isAcquisitionActive() const override { return m_acquiring; }
    QList<QPair<int, QString>> supportedModes() const override { return m_modes; }

    bool accept = true;
    bool startOnConnect = false;
    std::vector<std::pair<RadarEventCode, QString>> events;

private:
    QString m_name;
    QList<QPair<int, QString>> m_modes;
    std::vector<QString>* m_journal;
    QString m_uuid;
    int m_shieldType = 0;
    bool m_connected = false;
    bool m_acquiring = false;
};

class RadarCoordinatorRouting : public ::testing::Test
{
protected:
    // Shield types 512 to 514 are served by two fakes under different user modes, so the user mode
    // decides between them. 1025 exists only under "Standard". For example, 513 with "CW" leads to
    // cw, while 1025 with "CW" matches nothing.
    RadarCoordinatorRouting()
        : standard("RadarS", {{512, "Standard"}, {513, "Standard"}, {514, "Standard"}}, &journal),
          doppler("ZD52S", {{1025, "Standard"}}, &journal),
          cw("RadarCW", {{512, "CW"}, {513, "CW"}, {514, "CW"}}, &journal)
    {
        coordinator.registerSubmoduleCoordinator(&standard);
        coordinator.registerSubmoduleCoordinator(&doppler);
        coordinator.registerSubmoduleCoordinator(&cw);
    }

    // Returns the mode set carried by the emission at the given index; the index must be below
    // spy.count().
    static QSet<QString> modesOf(const QSignalSpy& spy, int index)
    {
        return spy.at(index).at(0).value<QSet<QString>>();
    }

    // Members are destroyed in reverse order, so the coordinator goes first, then the fakes
    // registered with it, and last the journal they write to.
    std::vector<QString> journal;
    FakeCoordinator standard;
    FakeCoordinator doppler;
    FakeCoordinator cw;
    RadarCoordinator coordinator;
};
} // namespace

TEST_F(RadarCoordinatorRouting, RoutesByShieldTypeAndUserMode)
{
    QSignalSpy modes(&coordinator, &RadarCoordinator::userModesChanged);
    coordinator.setUserMode("CW"); // nothing active: ignored entirely
    EXPECT_EQ(coordinator.userMode(), "Standard");

    ASSERT_TRUE(coordinator.connect("A", 513));
    EXPECT_EQ(journal, (std::vector<QString>{"RadarS connect A"}));
    // Both user modes that serve 513 are offered, though only the one in use was connected.
    EXPECT_EQ(modesOf(modes, 0), (QSet<QString>{"Standard", "CW"}));
    EXPECT_TRUE(coordinator.isConnected());
    EXPECT_TRUE(coordinator.isConnectedTo("A"));
    EXPECT_FALSE(coordinator.isConnectedTo("B"));

    QStringList names = coordinator.submodules();
    names.sort();
    EXPECT_EQ(names, (QStringList{"RadarCW", "RadarS", "ZD52S"}));
    QStringList userModes = coordinator.userModes();
    userModes.sort();
    EXPECT_EQ(userModes, (QStringList{"CW", "Standard"}));
}

TEST_F(RadarCoordinatorRouting, UnknownPairFallsBackToStandardBeforeConnecting)
{
    ASSERT_TRUE(coordinator.connect("C", 513));
    // The user mode stays "CW" after the disconnect, which makes the next board's pair of 1025 and
    // "CW" one that no fake serves.
    coordinator.setUserMode("CW");
    coordinator.disconnect();
    journal.clear();

    QSignalSpy mode(&coordinator, &RadarCoordinator::userModeChanged);
    // Mode changes go into the same journal as the connects, which shows that the fallback happens
    // before the board is opened.
    QObject::connect(&coordinator, &RadarCoordinator::userModeChanged,
                     [this](const QString& m) { journal.push_back("mode " + m); });
    ASSERT_TRUE(coordinator.connect("D", 1025));
    EXPECT_EQ(journal, (std::vector<QString>{"mode Standard", "ZD52S connect D"}));
    EXPECT_EQ(mode.count(), 1);
}

TEST_F(RadarCoordinatorRouting, SwitchingModeMovesTheBoardSilently)
{
    ASSERT_TRUE(coordinator.connect("A", 512));
    QSignalSpy detect(&coordinator, &IRadarCoordinator::triggerDetectDevices);
    QSignalSpy modes(&coordinator, &RadarCoordinator::userModesChanged);
    QSignalSpy connected(&coordinator, &IRadarCoordinator::isConnectedChanged);
    journal.clear();

    coordinator.setUserMode("CW");
    // The old mode has to release the board before the new one opens it, under the same uuid.
    EXPECT_EQ(journal, (std::vector<QString>{"RadarS disconnect", "RadarCW connect A"}));
    EXPECT_EQ(coordinator.userMode(), "CW");
    EXPECT_EQ(detect.count(), 0);
    // An empty set is what a real disconnect reports, so none may appear during a switch.
    for (int i = 0; i < modes.count(); ++i)
        EXPECT_FALSE(modesOf(modes, i).isEmpty());
    EXPECT_TRUE(coordinator.isConnectedTo("A"));

    // Only the CW coordinator is attached now.
    emit coordinator.triggerEvent(RadarEventCode::BootloaderDetected, "boot", "");
    EXPECT_TRUE(standard.events.empty());
    ASSERT_EQ(cw.events.size(), 1u);
    // The detached fake emits an acquisition signal here, and the coordinator must not take it for
    // its own.
    standard.startAcquisition();
    EXPECT_FALSE(coordinator.isAcquisitionActive());
    // A single report of true: the old mode's disconnect in between is not passed on.
    ASSERT_EQ(connected.count(), 1);
    EXPECT_TRUE(connected.at(0).at(0).toBool());
}

TEST_F(RadarCoordinatorRouting, SwitchingModeWhileAcquiringReportsTheNewModesAcquisition)
{
    // The acquisition the old mode stops while detached is reported all the same.
    ASSERT_TRUE(coordinator.connect("A", 512));
    coordinator.startAcquisition();
    QSignalSpy acquisition(&coordinator, &IRadarCoordinator::isAcquisitionActiveChanged);
    coordinator.setUserMode("CW");
    EXPECT_FALSE(standard.isAcquisitionActive());
    EXPECT_FALSE(coordinator.isAcquisitionActive());
    // The fake's disconnect() turns the acquisition off during the switch, and this must surface
    // as exactly one report of false.
    ASSERT_EQ(acquisition.count(), 1);
    EXPECT_FALSE(acquisition.at(0).at(0).toBool());

    // A mode that starts on its own at connect is reported once, as acquiring.
    cw.startAcquisition();
    // From here on, the standard fake emits its acquisition signal inside connect(), before it
    // counts as connected.
    standard.startOnConnect = true;
    acquisition.clear();
    coordinator.setUserMode("Standard");
    EXPECT_TRUE(coordinator.isAcquisitionActive());
    // The end of the CW acquisition may be reported as well, so only the last report is pinned
    // down.
    ASSERT_GE(acquisition.count(), 1);
    EXPECT_TRUE(acquisition.last().at(0).toBool());
}

TEST_F(RadarCoordinatorRouting, DisconnectReleasesAndAsksForDetection)
{
    ASSERT_TRUE(coordinator.connect("A", 514));
    QSignalSpy detect(&coordinator, &IRadarCoordinator::triggerDetectDevices);
    QSignalSpy modes(&coordinator, &RadarCoordinator::userModesChanged);
    coordinator.disconnect();
    // A disconnect asks for one new detection, whereas a mode switch asks for none.
    EXPECT_EQ(detect.count(), 1);
    ASSERT_EQ(modes.count(), 1);
    EXPECT_TRUE(modesOf(modes, 0).isEmpty());
    EXPECT_FALSE(coordinator.isConnected());
    EXPECT_FALSE(coordinator.isConnectedTo("A"));
    coordinator.startAcquisition(); // without an active coordinator: nothing
    // Had the start reached the fake, "RadarS start" would be the last entry.
    EXPECT_EQ(journal.back(), "RadarS disconnect");
}

TEST_F(RadarCoordinatorRouting, FailedConnectDoesNotCaptureLaterBoards)
{
    standard.accept = false;
    QSignalSpy modes(&coordinator, &RadarCoordinator::userModesChanged);
    EXPECT_FALSE(coordinator.connect("A", 512));
    // Looks at the last emission only: whatever was offered during the attempt, the set must end
    // up empty.
    EXPECT_TRUE(modesOf(modes, modes.count() - 1).isEmpty());
    // The standard fake still refuses everything, so this can succeed only if the board goes to
    // the Doppler fake.
    ASSERT_TRUE(coordinator.connect("D", 1025));
    EXPECT_EQ(journal.back(), "ZD52S connect D");

    // A shield type that no mode serves.
    coordinator.disconnect();
    EXPECT_FALSE(coordinator.connect("X", 999));
}

TEST_F(RadarCoordinatorRouting, FailedReconnectAfterModeSwitchIsReported)
{
    ASSERT_TRUE(coordinator.connect("A", 512));
    cw.accept = false;
    QSignalSpy connected(&coordinator, &IRadarCoordinator::isConnectedChanged);
    coordinator.setUserMode("CW");
    ASSERT_GE(connected.count(), 1);
    // A switch is silent only when the new mode accepts the board; after a refusal the last report
    // has to be false.
    EXPECT_FALSE(connected.last().at(0).toBool());
    EXPECT_FALSE(coordinator.isConnected());
}

TEST_F(RadarCoordinatorRouting, LaterRegistrationWinsAndUserModeIsStored)
{
    std::vector<QString> other;
    // Claims the pair of 512 and "Standard" that the fixture already gave to the first fake. Its
    // separate journal shows which of the two was asked.
    FakeCoordinator replacement("Other", {{512, "Standard"}}, &other);
    coordinator.registerSubmoduleCoordinator(&replacement);
    ASSERT_TRUE(coordinator.connect("A", 512));
    EXPECT_EQ(other, (std::vector<QString>{"Other connect A"}));

    JSONConfigurationObject root;
    root.addChild(coordinator.userSettings());
    QJsonObject json;
    root.writeChildrenToJson(json);
    EXPECT_EQ(json.value("radar").toObject().value("userMode").toString(), "Standard");
    json = QJsonObject{{"radar", QJsonObject{{"userMode", "NoSuchMode"}}}};
    QSignalSpy mode(&coordinator, &RadarCoordinator::userModeChanged);
    // Loading takes the stored text as it is, even a mode that nothing serves, and emits no
    // userModeChanged.
    ASSERT_EQ(root.parseJson(QJsonDocument(json).toJson()), QString());
    EXPECT_EQ(coordinator.userMode(), "NoSuchMode");
    EXPECT_EQ(mode.count(), 0);
}

TEST_F(RadarCoordinatorRouting, ProxiesActAndReportOnlyForTheirOwnBoard)
{
    // Both proxies share one coordinator, so each has to compare the connected uuid with its own
    // before it acts or reports.
    RadarDeviceProxy a(&coordinator, "Radar", "A", 512);
    RadarDeviceProxy b(&coordinator, "Radar #2", "B", 1025);
    QSignalSpy aConnected(&a, &IDevice::isConnectedChanged);
    QSignalSpy bConnected(&b, &IDevice::isConnectedChanged);
    QSignalSpy aAcquisition(&a, &IDevice::isAcquisitionActiveChanged);
    QSignalSpy bAcquisition(&b, &IDevice::isAcquisitionActiveChanged);
    ASSERT_TRUE(a.connect());
    a.startAcquisition();
    EXPECT_TRUE(a.isAcquisitionActive());
    EXPECT_FALSE(b.isAcquisitionActive());
    // Board A is the connected one, so neither call made through b may reach it.
    b.stopAcquisition();
    b.disconnect();
    EXPECT_TRUE(coordinator.isConnectedTo("A"));
    EXPECT_EQ(aConnected.count(), 1);
    EXPECT_EQ(bConnected.count(), 0);
    // One report, from the start. The two calls through b must not add another here.
    EXPECT_EQ(aAcquisition.count(), 1);
    EXPECT_EQ(bAcquisition.count(), 0);
    a.disconnect();
    EXPECT_EQ(aConnected.count(), 2);
    EXPECT_FALSE(aConnected.last().at(0).toBool());
    EXPECT_EQ(bConnected.count(), 0);
}

TEST_F(RadarCoordinatorRouting, ProxyAnnouncesAnAcquisitionStartedBeforeTheConnection)
{
    // The fake now signals acquisition first and connection second. The proxy has to turn this
    // round, so that a listener never sees a board acquire before it is connected.
    standard.startOnConnect = true;
    RadarDeviceProxy a(&coordinator, "Radar", "A", 512);
    std::vector<QString> order;
    QObject::connect(&a, &IDevice::isConnectedChanged,
                     [&](bool c) { order.push_back(c ? "connected" : "gone"); });
    // Reads the state back through the proxy instead of the signal's argument, so the getter must
    // already be right when the signal arrives.
    QObject::connect(&a, &IDevice::isAcquisitionActiveChanged,
                     [&] { order.push_back(a.isAcquisitionActive() ? "acquiring" : "idle"); });
    ASSERT_TRUE(a.connect());
    EXPECT_EQ(order, (std::vector<QString>{"connected", "acquiring"}));
}

TEST(RadarDeviceProxy, OutlivesTheCoordinator)
{
    auto coordinator = std::make_unique<RadarCoordinator>();
    RadarDeviceProxy proxy(coordinator.get(), "Radar", "A", 512);
    // The proxy holds a plain constructor argument to an object that is now destroyed. Calls must
    // turn into failures or no-ops, while isValid() does not depend on the coordinator.
    coordinator.reset();
    EXPECT_FALSE(proxy.connect());
    proxy.disconnect();
    EXPECT_FALSE(proxy.isAcquisitionActive());
    EXPECT_TRUE(proxy.isValid());
}
