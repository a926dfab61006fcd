// Stand-ins of the framework library for the starter's tests. Each variant is
// built with a different set of entry points; the full one records its
// arguments in the file named by STARTER_TEST_RECORD.

#include <QFile>
#include <QString>
#include <QTextStream>

namespace
{

void record(const QString& line)
{
    QFile file(qEnvironmentVariable("STARTER_TEST_RECORD"));
    if (!file.open(QIODevice::Append | QIODevice::Text))
        return;
    QTextStream(&file) << line << '\n';
}

} // namespace

extern "C"
{

#if defined(FAKE_HAS_INITIALIZE)
    Q_DECL_EXPORT void InitizalizeFramework(int* argc, char** argv, const QString* name,
                                            const QString* version)
    {
        record(QStringLiteral("argc=%1").arg(*argc));
        for (int i = 0; i < *argc; ++i)
            record(QStringLiteral("argv=%1").arg(QString::fromUtf8(argv[i])));
        record(QStringLiteral("name=%1").arg(*name));
        record(QStringLiteral("version=%1").arg(*version));
    }
#endif

#if defined(FAKE_HAS_START)
    Q_DECL_EXPORT int StartFramework()
    {
        record(QStringLiteral("started"));
        return 7;
    }
#endif
}
