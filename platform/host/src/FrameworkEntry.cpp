// The two entry points of the Framework library that the starter resolves.

#include "AutoRun.h"
#include "Host.h"
#include "LogSink.h"

#include <Core/CoreMetaTypes.h>

#include <QApplication>
#include <QDebug>
#include <QFileInfo>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <memory>

namespace
{

// Global because it outlives the first entry point: InitizalizeFramework creates it,
// StartFramework destroys it.
std::unique_ptr<QApplication> application;

} // namespace

extern "C"
{

    Q_DECL_EXPORT void InitizalizeFramework(int* argc, char** argv, const QString* name,
                                            const QString* version)
    {
        // QApplication keeps a reference to argc and uses argv, so the caller's variables must
        // live until StartFramework returns. The platform name checked next is known once this
        // object exists.
        application = std::make_unique<QApplication>(*argc, argv);
        // Without a display server there is no OpenGL: draw in software.
        if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") &&
            QGuiApplication::platformName() == QLatin1String("offscreen"))
            QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
        // Set before StartFramework builds the HostOptions, because the default settings path is
        // derived from these names. Null name or version pointers are accepted.
        QCoreApplication::setOrganizationName(QStringLiteral("Sorvan"));
        QCoreApplication::setApplicationName(name ? *name : QStringLiteral("Radar Sorvan GUI"));
        QCoreApplication::setApplicationVersion(version ? *version : QString());
        LogSink::instance().open(QCoreApplication::applicationDirPath() + QStringLiteral("/logs"),
                                 QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName());
        registerCoreMetaTypes();
        qInfo().noquote() << QCoreApplication::applicationName() << QCoreApplication::applicationVersion()
                          << "starting";
    }

    Q_DECL_EXPORT int StartFramework()
    {
        if (!application)
        {
            qCritical() << "StartFramework called before InitizalizeFramework";
            return 1;
        }
        // Stays 1 when the window cannot be created; otherwise it becomes the event loop's exit
        // code. The block makes the host die before the log is closed and the application
        // destroyed, and autoRun goes before host.stop().
        int result = 1;
        {
            Host host(HostOptions::defaults());
            host.loadPluginFolder();
            if (host.start())
            {
                const std::unique_ptr<AutoRun> autoRun = AutoRun::fromEnvironment(host);
                result = application->exec();
            }
            else
            {
                qCritical() << "The main window could not be created";
            }
            host.stop();
        }
        qInfo() << "Exit code" << result;
        LogSink::instance().close();
        application.reset();
        return result;
    }
}
