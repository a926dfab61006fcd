// The real program as a user starts it: RadarSorvanGUI loads the framework
// beside it, the framework loads the radar plug-in, and the host's autorun
// connects the one simulated board in the default user mode, lets the
// mode's charts read frames and quits through the window.

#include <gtest/gtest.h>

#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

namespace
{

constexpr int kChartReadings = 5;
// Generous: start-up, connection and a few frames take seconds; a loaded
// two-core machine may need many times that.
constexpr int kRunBoundMs = 240000;

// The log lines (the host writes each one to stderr as well) of a level.
QStringList linesOfLevel(const QStringList& log, const char* level)
{
    const QString tag = QStringLiteral("[%1]").arg(QLatin1String(level));
    QStringList found;
    for (const QString& line : log)
    {
        if (line.contains(tag))
            found << line;
    }
    return found;
}

// Readings per workspace view from the autorun's last line, "charts fed: a 5, b 3".
QMap<QString, int> chartsFed(const QStringList& log)
{
    QMap<QString, int> fed;
    static const QRegularExpression entry(QStringLiteral("(\\w+) (\\d+)"));
    for (const QString& line : log)
    {
        static const QString marker = QStringLiteral("Autorun: charts fed:");
        const int at = line.indexOf(marker);
        if (at < 0)
            continue;
        // The record's source location follows in parentheses.
        const QString list = line.mid(at + marker.size()).section(QLatin1String(" ("), 0, 0);
        auto it = entry.globalMatch(list);
        while (it.hasNext())
        {
            const auto match = it.next();
            fed[match.captured(1)] = match.captured(2).toInt();
        }
    }
    return fed;
}

TEST(StartChain, ConnectsTheSimulatedBoardInTheDefaultModeFeedsItsChartsAndQuitsCleanly)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
    env.insert(QStringLiteral("QDX_SIM_BOARDS"), QStringLiteral("ZR4310"));
    env.insert(QStringLiteral("SORVAN_HOST_AUTORUN"), QString::number(kChartReadings));
    // Nothing of the user's own: settings, desktop (recordings, CSV) and
    // configuration folders all lie in the temporary home.
    env.insert(QStringLiteral("SORVAN_USER_SETTINGS"), home.filePath(QStringLiteral("user_settings.json")));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral(".local/share")));
    env.remove(QStringLiteral("QDX_SIM_SCENE"));

    QProcess program;
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(home.path());
    program.setProcessChannelMode(QProcess::SeparateChannels);
    program.start(QStringLiteral(STARTER_PATH), QStringList());
    ASSERT_TRUE(program.waitForStarted(30000)) << program.errorString().toStdString();
    const bool finished = program.waitForFinished(kRunBoundMs);
    if (!finished)
    {
        program.kill();
        program.waitForFinished(30000);
    }
    const QString errors = QString::fromUtf8(program.readAllStandardError());
    const QStringList log = errors.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_TRUE(finished) << "the program did not quit; its log:\n" << errors.toStdString();

    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << errors.toStdString();
    EXPECT_EQ(program.exitCode(), 0) << errors.toStdString();
    EXPECT_TRUE(errors.contains(QLatin1String("Module started: \"Radar\""))) << errors.toStdString();
    EXPECT_TRUE(errors.contains(QLatin1String("Autorun: connecting"))) << errors.toStdString();
    EXPECT_TRUE(errors.contains(QLatin1String("Acquisition started"))) << errors.toStdString();

    // The standard mode opens its time-domain and range-spectrum views.
    const QMap<QString, int> fed = chartsFed(log);
    EXPECT_GT(fed.value(QStringLiteral("timeDomain")), 0) << errors.toStdString();
    EXPECT_GT(fed.value(QStringLiteral("frequency")), 0) << errors.toStdString();
    EXPECT_TRUE(errors.contains(QLatin1String("Exit code 0"))) << errors.toStdString();

    EXPECT_TRUE(linesOfLevel(log, "critical").isEmpty())
        << linesOfLevel(log, "critical").join('\n').toStdString();
    EXPECT_TRUE(linesOfLevel(log, "fatal").isEmpty()) << errors.toStdString();
    // QML reports its warnings with the file they come from.
    QStringList qmlWarnings;
    for (const QString& line : linesOfLevel(log, "warning"))
    {
        if (line.contains(QLatin1String(".qml")) || line.contains(QLatin1String("qrc:/")))
            qmlWarnings << line;
    }
    EXPECT_TRUE(qmlWarnings.isEmpty()) << qmlWarnings.join('\n').toStdString();
}

} // namespace
