#pragma once
#include <cstddef>

namespace launcher::platform
{

// Fills the buffer from the operating system's cryptographically secure source.
bool secureRandomBytes(unsigned char* out, std::size_t size);

} // namespace launcher::platform
