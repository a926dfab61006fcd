#pragma once

#include <QtCore/qglobal.h>

// Symbols of the shared library SorvanCore. The library itself is built with
// SORVAN_CORE_LIBRARY defined; everyone linking it imports the symbols.
#if defined(SORVAN_CORE_LIBRARY)
#define SORVAN_CORE_EXPORT Q_DECL_EXPORT
#else
#define SORVAN_CORE_EXPORT Q_DECL_IMPORT
#endif
