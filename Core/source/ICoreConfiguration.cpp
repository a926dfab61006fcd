/*
 * Gives the interface its defaulted destructor in one source file.
 */
#include <Core/ICoreConfiguration.h>

ICoreConfiguration::~ICoreConfiguration() = default;
