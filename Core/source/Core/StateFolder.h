#pragma once

#include <Core/CoreExport.h>

#include <QString>

// The user's own folder for what this system keeps between runs that is not
// a setting: $XDG_STATE_HOME/Sorvan, or ~/.local/state/Sorvan when that
// variable is unset or not absolute. One folder for every program of the
// system, so that what one program kept the next one finds.
namespace StateFolder
{
// `<state folder>/<part>`, created (mode 0700) when missing; empty with
// `error` set to the reason when it cannot be made.
SORVAN_CORE_EXPORT QString path(const QString& part, QString* error = nullptr);

// The same path, whether it exists or not; empty when neither variable
// tells where the state folder is.
SORVAN_CORE_EXPORT QString location(const QString& part);
} // namespace StateFolder
