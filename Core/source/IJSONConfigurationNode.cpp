/*
 * Gives the interface its defaulted destructor in one source file.
 */
#include <Core/IJSONConfigurationNode.h>

IJSONConfigurationNode::~IJSONConfigurationNode() = default;
