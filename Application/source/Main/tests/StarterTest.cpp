/*
 * Runs the built starter as a separate process against fake framework libraries and judges it by
 * exit code, stderr text and a record file. A test calls install first, because run and recorded
 * take their paths from root. The fake learns the record path from an environment variable that
 * run sets; run leaves the program's stderr in errors, and recorded reads back what the fake
 * wrote.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>

namespace
{

// Lays out <tmp>/app/RadarSorvanGUI with <tmp>/app/framework/libFramework.so
// copied from one of the fake libraries, and runs it from <tmp>/elsewhere.
class StarterRun : public ::testing::Test
{
protected:
    // Replacing tmp deletes the former tree, so a test may call this repeatedly and no record
    // carries over. With a null fakeLibrary the framework folder stays empty, which makes the load
    // fail.
    void install(const char* fakeLibrary)
    {
        tmp = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(tmp->isValid());
        root = QDir(tmp->path());
        ASSERT_TRUE(root.mkpath(QStringLiteral("app/framework")));
        ASSERT_TRUE(root.mkpath(QStringLiteral("elsewhere")));
        ASSERT_TRUE(QFile::copy(QStringLiteral(STARTER_PATH), root.filePath("app/RadarSorvanGUI")));
        if (fakeLibrary)
        {
            ASSERT_TRUE(
                QFile::copy(QString::fromUtf8(fakeLibrary), root.filePath("app/framework/libFramework.so")));
        }
    }

    // Returns the exit code, or -1 when the process crashed. The two fixed arguments and the
    // program path give the fake an argc of 3.
    int run(const QString& program, const QString& workingFolder)
    {
        QProcess process;
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("STARTER_TEST_RECORD"), recordPath());
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(workingFolder);
        process.start(program, {QStringLiteral("--flag"), QStringLiteral("wert")});
        // EXPECT rather than ASSERT, since ASSERT may only stand in a function that returns void.
        EXPECT_TRUE(process.waitForFinished(20000));
        errors = QString::fromUtf8(process.readAllStandardError());
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    QString recordPath() const { return root.filePath(QStringLiteral("record.txt")); }
    QStringList recorded() const
    {
        // A missing file counts as no calls: the fake creates it with its first record.
        QFile file(recordPath());
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return {};
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    std::unique_ptr<QTemporaryDir> tmp;
    QDir root;
    QString errors;
};

TEST_F(StarterRun, FindsFrameworkBesideProgramFromAnotherFolderAndReturnsItsExitCode)
{
    install(FAKE_FULL);
    const QString elsewhere = root.filePath(QStringLiteral("elsewhere"));
    // Relative path from another working folder, then the absolute path.
    for (const QString& program :
         {QStringLiteral("../app/RadarSorvanGUI"), root.filePath(QStringLiteral("app/RadarSorvanGUI"))})
    {
        // The fake appends, so lines of the first start would otherwise precede those of the
        // second.
        QFile::remove(recordPath());
        // 7 is what the fake StartFramework returns.
        EXPECT_EQ(run(program, elsewhere), 7) << program.toStdString() << errors.toStdString();
        const QStringList lines = recorded();
        EXPECT_EQ(lines, (QStringList{QStringLiteral("argc=3"), QStringLiteral("argv=") + program,
                                      QStringLiteral("argv=--flag"), QStringLiteral("argv=wert"),
                                      QStringLiteral("name=Radar Sorvan GUI"),
                                      QStringLiteral("version=3.1.0"), QStringLiteral("started")}));
    }
}

TEST_F(StarterRun, FailuresWriteTheCriticalTextAndExitNonZero)
{
    struct Case
    {
        const char* library;
        const char* text;
    };
    // Each text ends with the space that QDebug puts between two streamed items.
    const Case cases[] = {
        {nullptr, "Cannot load Framework: "},
        {FAKE_NO_INITIALIZE, "Cannot resolve InitizalizeFramework: "},
        {FAKE_NO_START, "Cannot resolve StartFramework: "},
    };
    for (const Case& c : cases)
    {
        install(c.library);
        const int code = run(root.filePath(QStringLiteral("app/RadarSorvanGUI")), root.path());
        EXPECT_NE(code, 0) << c.text;
        // The library's own error follows the text.
        const int at = errors.indexOf(QString::fromUtf8(c.text));
        ASSERT_GE(at, 0) << errors.toStdString();
        // Trimming drops the final newline, which would otherwise count as a message.
        EXPECT_GT(errors.trimmed().size(), at + int(qstrlen(c.text)));
        // Nothing was called: a missing StartFramework leaves InitizalizeFramework uncalled.
        EXPECT_TRUE(recorded().isEmpty()) << c.text;
    }
}

} // namespace
