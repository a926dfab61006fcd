/*
 * Drives the host headless through its module life cycle and checks what shows outside: the calls
 * a probe module records, the device list, user messages, log lines and the files left on disk.
 * The probe's calls, greeting and close permission belong to the process and outlive a harness, so
 * the fixture and single tests set them back by hand. Modules are loaded before start(), which
 * also reads the saved settings. The settings tests therefore set a recognisable greeting after
 * start(), let canClose() or stop() save it, and then read the JSON from disk or start a second
 * harness on the same folder.
 */
#include "HostHarness.h"

#include "DeviceRegister.h"
#include "module/TestProbe.h"

#include <ScratchFileSystem.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "qdx/sim.h"

namespace
{

// Keeps the order of the record and drops the entries with the service names, so that the
// life-cycle steps can be compared as one exact list.
QStringList callsWithoutKeys()
{
    QStringList calls;
    for (const QString& call : testprobe::calls())
    {
        if (!call.startsWith(QLatin1String("keys:")))
            calls.append(call);
    }
    return calls;
}

class LifeCycle : public ::testing::Test
{
protected:
    // Simulated boards and probe values would carry over from the test before: a board still
    // plugged in would add a device, and a close permission left at false would make canClose()
    // fail.
    void SetUp() override
    {
        qdx_sim_reset();
        qdx_sim_unplug_all();
        testprobe::setAllowClose(true);
        testprobe::setGreeting(1);
    }
};

// The record is read after the inner scope has ended, so calls made while the harness is destroyed
// are counted as well.
TEST_F(LifeCycle, ModuleGoesThroughEveryStepInOrderWithTheSevenHostServices)
{
    {
        HostHarness harness;
        ASSERT_TRUE(harness.loadModule(QStringLiteral(HOST_TEST_MODULE)));
        ASSERT_TRUE(harness.start());
        // The first device-change notice comes from the event loop, after
        // every module has registered its types.
        ASSERT_TRUE(
            harness.waitFor([] { return testprobe::calls().contains(QStringLiteral("deviceChange")); }));
        harness.stop();
        EXPECT_TRUE(harness.qmlWarnings().isEmpty()) << harness.qmlWarnings().join('\n').toStdString();
    }
    // The whole list is compared, so a step that is missing, repeated or out of order fails, as
    // does a second device-change notice.
    EXPECT_EQ(callsWithoutKeys(),
              (QStringList{"create", "init", "registerTypes", "initResources", "setContextProperties",
                           "userSettings", "deviceChange", "shutdown", "delete"}));
    // value(0) gives an empty string when no such entry exists, so a missing record fails the
    // comparison instead of reading past the end of the list. The names are compared as one
    // string, which makes their order count too.
    const QString keys = testprobe::calls().filter(QStringLiteral("keys:")).value(0);
    EXPECT_EQ(keys, QStringLiteral(
                        "keys:class IBroker,class ICoreConfiguration,class IDeviceChangeNotifier,"
                        "class IDeviceRegister,class IFlasherRegister,class IPlaybackRegister,class Qdx"));
}

TEST_F(LifeCycle, LibrariesThatAreNoFittingModuleAreRefusedWithAMessage)
{
    // One library exists but asks for another Core version, the other path does not exist. The log
    // tells the two apart, while the user message has the same text for both.
    struct Case
    {
        QString path;
        QString logText;
    };
    const Case cases[] = {
        {QStringLiteral(HOST_TEST_MODULE_OLD_CORE),
         QStringLiteral("needs Core version 0.9, the host offers 1.0")},
        {QStringLiteral("/nonexistent/libNothing.so"), QStringLiteral("Cannot load module")},
    };
    for (const Case& c : cases)
    {
        // Without this, calls recorded earlier in the process would still be in the list and the
        // check for an empty record would fail.
        testprobe::clearCalls();
        // A new harness for each case keeps the log lines and messages of one refusal from
        // satisfying the checks of the next.
        HostHarness harness;
        EXPECT_FALSE(harness.loadModule(c.path));
        EXPECT_TRUE(harness.logContains(c.logText)) << c.logText.toStdString();
        EXPECT_TRUE(harness.userMessageTexts().contains(QStringLiteral("A module could not be loaded")));
        // A module of the wrong Core version is never created.
        EXPECT_TRUE(testprobe::calls().isEmpty());
    }
}

// Follows one board from plugging to unplugging. Boards are addressed by uuid and devices by name,
// and the module's naming links the two.
TEST_F(LifeCycle, BoardsPluggedAndUnpluggedReachTheDeviceListAndCanBeDriven)
{
    HostHarness harness;
    ASSERT_TRUE(harness.loadModule(QStringLiteral(HOST_TEST_MODULE)));
    ASSERT_TRUE(harness.start());
    const QString uuid = harness.plugBoard(QDX_SHIELD_TYPE_ZR4310);
    ASSERT_FALSE(uuid.isEmpty());
    // Must match the name under which the module registers the board, "Board " followed by the
    // uuid; with any other text the wait below runs into its timeout.
    const QString name = QStringLiteral("Board ") + uuid;
    ASSERT_TRUE(harness.waitFor([&] { return harness.devices().contains(name); }));

    ASSERT_TRUE(harness.connectDevice(name));
    EXPECT_TRUE(harness.isConnected(name));
    EXPECT_TRUE(harness.startAcquisition(name));
    EXPECT_TRUE(harness.isAcquisitionActive(name));
    EXPECT_TRUE(harness.stopAcquisition(name));
    EXPECT_FALSE(harness.isAcquisitionActive(name));

    // Unplugging the connected board: the module unregisters it and the
    // host lets go of the connection.
    ASSERT_TRUE(harness.unplugBoard(uuid));
    // The removal is waited for first, because the connection is checked next and is let go as a
    // result of the device leaving the list.
    ASSERT_TRUE(harness.waitFor([&] { return !harness.devices().contains(name); }));
    EXPECT_FALSE(harness.isConnected(name));
    EXPECT_TRUE(harness.host().devices()->connectedName().isEmpty());
}

TEST_F(LifeCycle, RescanAsksTheModulesToLookAgain)
{
    HostHarness harness;
    ASSERT_TRUE(harness.loadModule(QStringLiteral(HOST_TEST_MODULE)));
    ASSERT_TRUE(harness.start());
    // The notice from the start has to be in before the action is triggered. Otherwise it could
    // arrive later and be taken for the one the rescan causes.
    ASSERT_TRUE(
        harness.waitFor([] { return testprobe::calls().count(QStringLiteral("deviceChange")) == 1; }));
    EXPECT_TRUE(harness.triggerAction(QStringLiteral("rescan")));
    // Checked without a wait, so the rescan has to notify the modules before triggerAction
    // returns. The count goes from 1 to 2.
    EXPECT_EQ(testprobe::calls().count(QStringLiteral("deviceChange")), 2);
}

// Two harnesses share one folder that outlives both: the first saves the greeting at its stop, the
// second has to bring it back at its start.
TEST_F(LifeCycle, UserSettingsAreSavedWholeAndLoadedAtTheNextStart)
{
    QTemporaryDir folder;
    HostOptions options;
    options.applicationFolder = folder.path();
    {
        HostHarness harness(options);
        ASSERT_TRUE(harness.loadModule(QStringLiteral(HOST_TEST_MODULE)));
        ASSERT_TRUE(harness.start());
        // Set after start(), since loading the settings would replace an earlier value, as the
        // second half of the test shows.
        testprobe::setGreeting(42);
        harness.stop();
    }
    QFile saved(folder.filePath(QStringLiteral("user_settings.json")));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QJsonObject document = QJsonDocument::fromJson(saved.readAll()).object();
    EXPECT_EQ(document.value("host_test").toObject().value("greeting").toInt(), 42);
    // The host's own settings stand in the same document as the module's, so saving one section
    // must not drop the other.
    EXPECT_TRUE(document.value("core").toObject().contains("units"));
    saved.close();

    // The greeting in the probe is still 42 from the first run. Set to 1, it can only become 42
    // again by being read from the file.
    testprobe::setGreeting(1);
    HostHarness again(options);
    ASSERT_TRUE(again.loadModule(QStringLiteral(HOST_TEST_MODULE)));
    ASSERT_TRUE(again.start());
    EXPECT_EQ(testprobe::greeting(), 42);
    // Loading a good document is silent; a warning here would mean it was refused or restored from
    // elsewhere.
    EXPECT_TRUE(again.userMessages().isEmpty());
}

namespace
{
// Returns -1 when the file cannot be opened, does not parse, or lacks the section or the number:
// each step of the chain then yields an empty value and toInt falls back to its default. No test
// saves -1, so a failed read is not mistaken for a saved greeting.
int savedGreeting(const QString& path)
{
    QFile saved(path);
    if (!saved.open(QIODevice::ReadOnly))
        return -1;
    return QJsonDocument::fromJson(saved.readAll())
        .object()
        .value("host_test")
        .toObject()
        .value("greeting")
        .toInt(-1);
}
} // namespace

// Settings that cannot be saved when the window closes: the window stays
// open once with an Error naming the file and the reason, the document on
// disk stays whole, and the next close goes on.
TEST_F(LifeCycle, SettingsThatCannotBeSavedAtTheCloseAreAnErrorAndEmptyNothing)
{
    // Declared before the harnesses, so it is destroyed after them and the application folder
    // exists as long as a host uses it.
    ScratchFileSystem fs;
    SCRATCH_FS_OR_SKIP(fs);
    HostOptions options;
    options.applicationFolder = QString::fromStdString(fs.path());
    const QString path = options.applicationFolder + QStringLiteral("/user_settings.json");
    {
        HostHarness harness(options);
        ASSERT_TRUE(harness.loadModule(QStringLiteral(HOST_TEST_MODULE)));
        ASSERT_TRUE(harness.start());
        testprobe::setGreeting(42);
        harness.stop();
    }
    ASSERT_EQ(savedGreeting(path), 42);

    HostHarness harness(options);
    ASSERT_TRUE(harness.loadModule(QStringLiteral(HOST_TEST_MODULE)));
    ASSERT_TRUE(harness.start());
    // 42 is the value on disk and 7 the one that cannot be saved, so reading 42 later shows that
    // the old document survived.
    testprobe::setGreeting(7);
    // Filled only after the start, so that loading works as usual and the save at the close is
    // what meets the full disk.
    ASSERT_TRUE(fs.fill());
    EXPECT_FALSE(harness.host().canClose());
    const QList<UserMessage> messages = harness.userMessages();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].type(), Constants::UserMessageType::Error);
    EXPECT_EQ(messages[0].message(), QStringLiteral("Cannot save the user settings"));
    // The expected reason is built with strerror and the local encoding, so it follows the text
    // the C library gives for ENOSPC instead of a fixed English one.
    EXPECT_TRUE(messages[0].details().startsWith(path + ": " + QString::fromLocal8Bit(std::strerror(ENOSPC))))
        << messages[0].details().toStdString();
    EXPECT_EQ(savedGreeting(path), 42);

    // The user has been told once, so the second close is let through even though the disk is
    // still full. The 7 is given up, and neither this close nor the stop touches the 42.
    EXPECT_TRUE(harness.host().canClose());
    harness.stop();
    EXPECT_EQ(savedGreeting(path), 42);
}

// User settings kept as a link into another folder: the file it points to is
// saved at the close and the link stays; what killed saves left beside that
// file is gone from the start on.
TEST_F(LifeCycle, SettingsBehindALinkAreSavedWhereItPointsAndLeftoversGoAtStart)
{
    QTemporaryDir folder;
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("dotfiles")));
    HostOptions options;
    options.applicationFolder = folder.path();
    options.settingsPath = folder.filePath(QStringLiteral("user_settings.json"));
    const QString linked = folder.filePath(QStringLiteral("dotfiles/user_settings.json"));
    // Lies beside the file the link points to, not beside the link, so the cleanup has to follow
    // the link to find it.
    const QString leftover =
        folder.filePath(QStringLiteral("dotfiles/.user_settings.json.sorvan-save-0000000000001f2e"));
    // A relative link is resolved from the folder that holds it. Its target does not exist yet, so
    // the save has to create the file there and must not put a plain file in the link's place.
    ASSERT_TRUE(QFile::link(QStringLiteral("dotfiles/user_settings.json"), options.settingsPath));
    QFile half(leftover);
    ASSERT_TRUE(half.open(QIODevice::WriteOnly));
    half.write("{ half a document");
    half.close();

    HostHarness harness(options);
    ASSERT_TRUE(harness.loadModule(QStringLiteral(HOST_TEST_MODULE)));
    ASSERT_TRUE(harness.start());
    // Checked before anything is saved, which ties the removal to the start and not to a later
    // save.
    EXPECT_FALSE(QFileInfo::exists(leftover));
    testprobe::setGreeting(42);
    EXPECT_TRUE(harness.host().canClose());
    harness.stop();

    EXPECT_TRUE(QFileInfo(options.settingsPath).isSymLink());
    EXPECT_EQ(savedGreeting(linked), 42);
    // The leftover's name begins with a dot, so without QDir::Hidden it would not be listed. The
    // exact list also shows that the save itself left nothing behind.
    EXPECT_EQ(QDir(folder.filePath(QStringLiteral("dotfiles"))).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("user_settings.json")});
}

// A link into a read-only file system: the close says why nothing was saved,
// and the link and the file it points to stay as they were.
TEST_F(LifeCycle, SettingsBehindALinkIntoAReadOnlyFileSystemAreAnErrorAtTheClose)
{
    ScratchFileSystem fs;
    SCRATCH_FS_OR_SKIP(fs);
    QTemporaryDir folder;
    HostOptions options;
    options.applicationFolder = folder.path();
    options.settingsPath = folder.filePath(QStringLiteral("user_settings.json"));
    const QString linked = QString::fromStdString(fs.path()) + QStringLiteral("/user_settings.json");
    // An absolute link that leads from the temporary folder into another file system, which alone
    // becomes read-only later; the folder with the link stays writable.
    ASSERT_TRUE(QFile::link(linked, options.settingsPath));
    {
        HostHarness harness(options);
        ASSERT_TRUE(harness.loadModule(QStringLiteral(HOST_TEST_MODULE)));
        ASSERT_TRUE(harness.start());
        testprobe::setGreeting(42);
        harness.stop();
    }
    // Makes sure the first run did save through the link, so the 42 found at the end is a document
    // that was kept.
    ASSERT_EQ(savedGreeting(linked), 42);

    HostHarness harness(options);
    ASSERT_TRUE(harness.loadModule(QStringLiteral(HOST_TEST_MODULE)));
    ASSERT_TRUE(harness.start());
    testprobe::setGreeting(7);
    // Only now, because the first run had to create the document and the second start should load
    // it normally.
    ASSERT_TRUE(fs.setReadOnly(true));
    EXPECT_FALSE(harness.host().canClose());
    const QList<UserMessage> messages = harness.userMessages();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].type(), Constants::UserMessageType::Error);
    // The message names the path from the options, which is the link the user knows, and not the
    // file behind it.
    EXPECT_TRUE(messages[0].details().startsWith(options.settingsPath + ": " +
                                                 QString::fromLocal8Bit(std::strerror(EROFS))))
        << messages[0].details().toStdString();
    EXPECT_TRUE(harness.host().canClose());
    harness.stop();
    EXPECT_TRUE(QFileInfo(options.settingsPath).isSymLink());
    EXPECT_EQ(savedGreeting(linked), 42);
}

// Where only the document itself cannot be replaced, it is kept beside it,
// and the next start restores it and says so.
TEST_F(LifeCycle, SettingsKeptAtAFailedCloseAreRestoredAtTheNextStart)
{
    QTemporaryDir folder;
    HostOptions options;
    options.applicationFolder = folder.path();
    options.settingsPath = folder.filePath(QStringLiteral("user_settings.json"));
    {
        HostHarness harness(options);
        ASSERT_TRUE(harness.loadModule(QStringLiteral(HOST_TEST_MODULE)));
        ASSERT_TRUE(harness.start());
        testprobe::setGreeting(42);
        // A folder in the document's place: no file can be renamed over it.
        ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("user_settings.json")));
        // The folder around the document is still writable, so the settings can be written beside
        // it although the document itself cannot be replaced.
        EXPECT_FALSE(harness.host().canClose());
        const QList<UserMessage> messages = harness.userMessages();
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].details().contains(options.settingsPath + ".unsaved"))
            << messages[0].details().toStdString();
        EXPECT_TRUE(harness.host().canClose());
        harness.stop();
    }
    EXPECT_EQ(savedGreeting(options.settingsPath + ".unsaved"), 42);

    // rmdir removes only an empty folder, so its success also shows that the failed save put
    // nothing inside.
    ASSERT_TRUE(QDir(folder.path()).rmdir(QStringLiteral("user_settings.json")));
    // Clears the 42 left in the probe, so that the value after the next start must come from the
    // kept file.
    testprobe::setGreeting(1);
    {
        HostHarness harness(options);
        ASSERT_TRUE(harness.loadModule(QStringLiteral(HOST_TEST_MODULE)));
        ASSERT_TRUE(harness.start());
        EXPECT_EQ(testprobe::greeting(), 42);
        const QList<UserMessage> messages = harness.userMessages();
        ASSERT_EQ(messages.size(), 1);
        // A Warning and not an Error, since the settings were recovered.
        EXPECT_EQ(messages[0].type(), Constants::UserMessageType::Warning);
        // This close writes the restored settings to the document; the checks after the scope rely
        // on it.
        EXPECT_TRUE(harness.host().canClose());
        harness.stop();
    }
    // Once saved, the document holds them and nothing is kept any more.
    EXPECT_EQ(savedGreeting(options.settingsPath), 42);
    EXPECT_FALSE(QFileInfo::exists(options.settingsPath + ".unsaved"));
}

TEST_F(LifeCycle, ADocumentThatDoesNotLoadIsReportedAndKeptAside)
{
    struct Case
    {
        QByteArray content;
        QString error;
    };
    // The first content is no JSON at all. The second parses but holds a number where the section
    // object belongs, so it is refused one step later and with another error text.
    const Case cases[] = {
        {"{ not json", QStringLiteral("JSON parser error")},
        {R"({"core": 5})", QStringLiteral("Field core is not an JSON object")},
    };
    for (const Case& c : cases)
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("user_settings.json"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.content);
        file.close();
        HostOptions options;
        // No settings path is given, so the host looks for user_settings.json in the application
        // folder, where the file was just written.
        options.applicationFolder = folder.path();
        HostHarness harness(options);
        // Started without a module: reading and refusing the document is the host's own work.
        ASSERT_TRUE(harness.start());
        const QList<UserMessage> messages = harness.userMessages();
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages[0].type(), Constants::UserMessageType::Warning);
        EXPECT_TRUE(messages[0].details().contains(c.error)) << messages[0].details().toStdString();
        // The refused document is kept whole beside the new one.
        const QStringList aside =
            QDir(folder.path()).entryList({QStringLiteral("user_settings.json.invalid-*")});
        // The end of the name varies, hence the wildcard above. Exactly one match means the file
        // was put aside once.
        ASSERT_EQ(aside.size(), 1);
        QFile kept(folder.filePath(aside[0]));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), c.content);
        EXPECT_TRUE(messages[0].details().contains(aside[0]));
    }
}

// Behind a link, the refused file itself is kept aside; the link stays and
// the next save writes the file it points to.
TEST_F(LifeCycle, ARefusedDocumentBehindALinkGoesAsideAndTheLinkStays)
{
    QTemporaryDir folder;
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("dotfiles")));
    const QString linked = folder.filePath(QStringLiteral("dotfiles/user_settings.json"));
    QFile file(linked);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{ not json");
    file.close();
    HostOptions options;
    options.applicationFolder = folder.path();
    options.settingsPath = folder.filePath(QStringLiteral("user_settings.json"));
    ASSERT_TRUE(QFile::link(QStringLiteral("dotfiles/user_settings.json"), options.settingsPath));
    {
        HostHarness harness(options);
        ASSERT_TRUE(harness.loadModule(QStringLiteral(HOST_TEST_MODULE)));
        ASSERT_TRUE(harness.start());
        // The refused document leaves its place free at the start, so the save at the stop writes
        // a new one with 42 behind the link.
        testprobe::setGreeting(42);
        harness.stop();
    }
    EXPECT_TRUE(QFileInfo(options.settingsPath).isSymLink());
    EXPECT_EQ(savedGreeting(linked), 42);
    // Searched in the folder of the target, since the file that was refused lives there and not
    // beside the link.
    const QStringList aside = QDir(folder.filePath(QStringLiteral("dotfiles")))
                                  .entryList({QStringLiteral("user_settings.json.invalid-*")});
    ASSERT_EQ(aside.size(), 1);
    QFile kept(folder.filePath(QStringLiteral("dotfiles/") + aside[0]));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("{ not json"));
}

// A refused document whose folder allows no rename (here a bind mount) is
// copied into the user's state folder before anything may save over it;
// where no copy can be made, it is never saved over.
TEST_F(LifeCycle, ARefusedDocumentThatCannotGoAsideIsCopiedFirstOrLeftAsItIs)
{
    // Both rounds block the rename; they differ only in whether a copy can be made, which decides
    // if the document may be overwritten.
    for (const bool stateFolderUsable : {true, false})
    {
        SCOPED_TRACE(stateFolderUsable);
        ScratchFileSystem fs;
        SCRATCH_FS_OR_SKIP(fs);
        QTemporaryDir folder;
        const QString source = QString::fromStdString(fs.path() + "/mounted.json");
        HostOptions options;
        options.applicationFolder = folder.path();
        options.settingsPath = folder.filePath(QStringLiteral("user_settings.json"));
        // Only the source gets the refused text. The settings path is created empty because a file
        // can be bind-mounted only onto an existing file; after the mount, both paths show the
        // source.
        for (const QString& path : {source, options.settingsPath})
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(path == source ? "{ not json" : "");
        }
        ASSERT_EQ(::mount(QFile::encodeName(source).constData(),
                          QFile::encodeName(options.settingsPath).constData(), nullptr, MS_BIND, nullptr),
                  0)
            << std::strerror(errno);
        // The variable belongs to the whole process, so its value is kept here and put back once
        // the harness is gone.
        const QByteArray state = qgetenv("XDG_STATE_HOME");
        // Nothing can be created below /dev/null, as it is a device and not a folder, so making
        // the copy must fail.
        if (!stateFolderUsable)
            qputenv("XDG_STATE_HOME", "/dev/null/state");
        {
            HostHarness harness(options);
            ASSERT_TRUE(harness.loadModule(QStringLiteral(HOST_TEST_MODULE)));
            ASSERT_TRUE(harness.start());
            const QList<UserMessage> messages = harness.userMessages();
            ASSERT_EQ(messages.size(), 1);
            const QString details = messages[0].details();
            if (stateFolderUsable)
            {
                // section(..., 1) returns all that follows the sentence, which is the path of the
                // copy.
                const QString copy = details.section(QStringLiteral("The file was kept as "), 1);
                ASSERT_TRUE(copy.startsWith(QString::fromLocal8Bit(state) + "/Sorvan/refused-settings/"))
                    << details.toStdString();
                QFile kept(copy);
                ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
                EXPECT_EQ(kept.readAll(), QByteArray("{ not json"));
                // The copy lies in the state folder, outside the temporary one, and would stay
                // after the test.
                kept.remove();
                testprobe::setGreeting(42);
                EXPECT_TRUE(harness.host().canClose());
            }
            else
            {
                EXPECT_TRUE(details.contains(QStringLiteral("No copy of the file could be kept")))
                    << details.toStdString();
                // Saving would destroy the only copy of the refused text, so the close reports an
                // error instead. The second close goes through without saving.
                EXPECT_FALSE(harness.host().canClose());
                EXPECT_TRUE(
                    harness.userMessageTexts().contains(QStringLiteral("Cannot save the user settings")));
                EXPECT_TRUE(harness.host().canClose());
            }
            harness.stop();
        }
        qputenv("XDG_STATE_HOME", state);
        if (stateFolderUsable)
        {
            // Read through the source path: the 42 arrived there, so the save wrote through the
            // mount into the same file.
            EXPECT_EQ(savedGreeting(source), 42);
        }
        else
        {
            EXPECT_EQ(ScratchFileSystem::contents(source.toStdString()), "{ not json");
        }
        ::umount2(QFile::encodeName(options.settingsPath).constData(), MNT_DETACH);
    }
}

TEST_F(LifeCycle, AModuleViewCanKeepTheWindowOpen)
{
    HostHarness harness;
    ASSERT_TRUE(harness.loadModule(QStringLiteral(HOST_TEST_MODULE)));
    ASSERT_TRUE(harness.start());
    // The refusal comes from the module's view, so the test first makes sure that there is one.
    ASSERT_NE(harness.host().moduleView(QStringLiteral("HostTest")), nullptr);
    testprobe::setAllowClose(false);
    EXPECT_FALSE(harness.host().canClose());
    testprobe::setAllowClose(true);
    // The view is asked again at each close, so a refusal holds only as long as the view keeps to
    // it.
    EXPECT_TRUE(harness.host().canClose());
}

// The harness is never started: logging has to work as soon as it is made.
TEST_F(LifeCycle, TheLogCarriesFileLineAndFunctionIntoTheLogsFolder)
{
    HostHarness harness;
    qInfo() << "a line for the log test";
    const QString line = harness.logLines().filter(QStringLiteral("a line for the log test")).value(0);
    EXPECT_TRUE(line.contains(QStringLiteral("LifeCycleTest.cpp:"))) << line.toStdString();
    // TestBody is the method into which googletest puts the code of a test, so it is the function
    // name that the log line carries.
    EXPECT_TRUE(line.contains(QStringLiteral("TestBody"))) << line.toStdString();
    const QStringList files =
        QDir(harness.applicationFolder() + QStringLiteral("/logs")).entryList({"*.log"});
    // The harness made a fresh application folder, so the one log file must be its own. It is read
    // while the harness still runs, so lines have to reach the disk without waiting for the end.
    ASSERT_EQ(files.size(), 1);
    QFile file(harness.applicationFolder() + QStringLiteral("/logs/") + files[0]);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("a line for the log test"));
}

} // namespace
