/*
 * Loads a plugin library, resolves its two exported entry points and asks for its version, so that
 * createModule runs only when that version matches the host's. Each failing step returns null and
 * leaves its reason in m_error.
 */
#include "ModuleLibrary.h"

#include <QDebug>

ModuleLibrary::ModuleLibrary(const QString& path) : m_library(path) {}

IModule* ModuleLibrary::create()
{
    if (!m_library.load())
    {
        m_error =
            QStringLiteral("Cannot load module %1: %2").arg(m_library.fileName(), m_library.errorString());
        return nullptr;
    }
    const auto coreVersion = reinterpret_cast<CoreVersionFunction>(m_library.resolve("CoreVersion"));
    const auto createModule = reinterpret_cast<CreateModuleFunction>(m_library.resolve("CreateModule"));
    if (!coreVersion || !createModule)
    {
        m_error = QStringLiteral("%1 is no module: %2").arg(m_library.fileName(), m_library.errorString());
        return nullptr;
    }
    const char* version = coreVersion();
    // The match is exact: with a host at 1.2, a module that reports 1.2.1 is refused. A null
    // version is a mismatch too, shown as (none).
    if (!version || QString::fromUtf8(version) != QLatin1String(kHostCoreVersion))
    {
        m_error = QStringLiteral("Module %1 needs Core version %2, the host offers %3")
                      .arg(m_library.fileName(), QString::fromUtf8(version ? version : "(none)"),
                           QLatin1String(kHostCoreVersion));
        return nullptr;
    }
    IModule* module = createModule();
    if (!module)
        m_error = QStringLiteral("Module %1 could not be created").arg(m_library.fileName());
    return module;
}
