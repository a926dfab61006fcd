// RadarSorvanGUI: finds the host framework in the folder "framework" beside
// the program file, loads it and hands it the command line.

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QString>
#include <QtGlobal>

#include "ProgramFolder.h"

namespace
{

using InitializeFunction = void (*)(int*, char**, const QString*, const QString*);
using StartFunction = int (*)();

// A failure must not look like success to whoever started the program.
constexpr int kStartFailed = 1;

} // namespace

int main(int argc, char* argv[])
{
    const QString applicationFolder = programFolder(argc > 0 ? argv[0] : nullptr);
    const QString frameworkFolder = QDir(applicationFolder).absoluteFilePath(QStringLiteral("framework"));

    // The platform adds prefix and suffix to the base name; the framework's
    // own libraries are found through its RPATH, relative to itself.
    QLibrary framework(QDir(frameworkFolder).absoluteFilePath(QStringLiteral("Framework")));
    if (!framework.load())
    {
        qCritical().noquote() << "Cannot load Framework:" << framework.errorString();
        return kStartFailed;
    }
    const auto initialize = reinterpret_cast<InitializeFunction>(framework.resolve("InitizalizeFramework"));
    if (!initialize)
    {
        qCritical().noquote() << "Cannot resolve InitizalizeFramework:" << framework.errorString();
        return kStartFailed;
    }
    const auto start = reinterpret_cast<StartFunction>(framework.resolve("StartFramework"));
    if (!start)
    {
        qCritical().noquote() << "Cannot resolve StartFramework:" << framework.errorString();
        return kStartFailed;
    }

    const QString name = QStringLiteral("Radar Sorvan GUI");
    const QString version = QStringLiteral("3.1.0");
    initialize(&argc, argv, &name, &version);
    return start();
}
