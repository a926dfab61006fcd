#pragma once

namespace launcher
{

// Raises the soft limit of open files to the hard one, so that connections
// and files share the most descriptors the system grants. The connection
// table keeps its own reserve below whatever limit results.
void raiseOpenFileLimit();

} // namespace launcher
