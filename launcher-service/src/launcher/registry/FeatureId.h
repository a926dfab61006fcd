#pragma once

#include <string>
#include <string_view>

namespace launcher
{

// True when a feature id can be used as one folder name: not empty, not "."
// or "..", at most 255 bytes, and free of "\", "/", ":", NUL and other
// control characters. Otherwise false with the reason.
bool isPlainFolderName(std::string_view id, std::string* error = nullptr);

} // namespace launcher
