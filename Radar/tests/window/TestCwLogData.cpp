// "Log Data" of the CW mode tells where the file went and when it made a
// folder for it; opening the logging options makes no folder.

#include "CwWindow.h"

#include <QFileInfo>

using namespace Window;

namespace
{
class CwLogData : public CwWindow
{
};
} // namespace

TEST_F(CwLogData, TellsWhereTheFileWentAndWhichFolderItMade)
{
    struct Case
    {
        const char* what;
        const char* folder; // below the test's folder
        bool exists;
        bool logged;
    };
    const Case cases[] = {
        {"an existing folder", "exports", true, true},
        {"a missing folder", "missing", false, true},
        {"a folder whose parent is missing", "gone/missing", false, false},
    };
    // An ASSERT inside a helper only returns from that helper, so this wrapper is what stops the
    // test when the connection fails.
    ASSERT_NO_FATAL_FAILURE(connectCwBoard());
    // One captured frame serves all the cases; each of them only exports it again to another
    // folder.
    view()->captureFrame();
    ASSERT_TRUE(view()->isFrameAvailable());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const QString folder = m_folder.filePath(QLatin1String(c.folder));
        if (c.exists)
        {
            ASSERT_TRUE(QDir().mkpath(folder));
        }
        logging()->setLoggingPath(folder);
        // Messages accumulate over the cases, so the index taken here limits the checks to what
        // this export reported.
        const int from = m_harness->userMessages().size();
        ASSERT_TRUE(m_harness->triggerAction(QStringLiteral("cwCsvLogData")));
        m_harness->processEvents(20);

        const QList<UserMessage> messages = messagesSince(from);
        ASSERT_EQ(messages.size(), 1) << textsOf(messages);
        // For a folder that does not exist the listing is simply empty, so this is harmless in the
        // case that logs nothing.
        const QStringList files = csvFiles(folder);
        if (!c.logged)
        {
            EXPECT_EQ(messages.first().type(), Constants::UserMessageType::Warning);
            EXPECT_EQ(messages.first().message(), "Path is not valid");
            // Only the last level of a path is made on export: "missing" is created, but
            // "gone/missing" is not, because "gone" is absent too.
            EXPECT_FALSE(QFileInfo::exists(folder));
            continue;
        }
        // Each case has its own folder, so a single file there can only come from this export.
        ASSERT_EQ(files.size(), 1);
        EXPECT_EQ(messages.first().type(), Constants::UserMessageType::Info);
        EXPECT_EQ(messages.first().message(), "Data logged to " + files.first());
        // The details stay empty for a folder that was there before; only a newly made one is
        // mentioned.
        EXPECT_EQ(messages.first().details(),
                  c.exists ? QString() : "The folder " + folder + " did not exist and was created.");
    }
}

TEST_F(CwLogData, OpeningTheLoggingOptionsMakesNoFolder)
{
    ASSERT_NO_FATAL_FAILURE(connectCwBoard());
    const QString missing = m_folder.filePath("not-yet");
    logging()->setLoggingPath(missing);
    ASSERT_TRUE(m_harness->triggerAction(QStringLiteral("cwCSVSettings")));
    // Filled in by the lambda below on each poll and used after the wait. The module or its window
    // may not be there on the first polls, so both are checked for null before a property is read.
    QObject* window = nullptr;
    ASSERT_TRUE(runUntil(
        [&]
        {
            QObject* module = m_harness->findObject(QStringLiteral("radarCWModule"));
            window = module ? module->property("csvOptionsWindow").value<QObject*>() : nullptr;
            return window && window->property("visible").toBool();
        }));
    // Checked while the options window is visible, so opening it has already had its chance to
    // create the folder.
    EXPECT_FALSE(QFileInfo::exists(missing));
    // The folder can be made at the export, so the field is not marked.
    EXPECT_TRUE(window->property("storedPathValid").toBool());
    // The window must show the configured path although nothing exists there yet.
    EXPECT_EQ(window->property("path").toString(), missing);
    QMetaObject::invokeMethod(window, "close");
    m_harness->processEvents(20);
}
