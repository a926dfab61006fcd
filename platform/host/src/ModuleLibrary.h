#pragma once

#include "IModule.h"

#include <QLibrary>
#include <QString>

// A module library: checks the Core version it was built for and creates its
// module. The library stays loaded for the life of the process, since the
// module registers types and resources that point into it.
class ModuleLibrary
{
public:
    explicit ModuleLibrary(const QString& path);

    // The new module, or null with `error()` telling why.
    IModule* create();
    const QString& error() const { return m_error; }
    QString path() const { return m_library.fileName(); }

private:
    QLibrary m_library;
    QString m_error;
};
