#pragma once

#include <string>

namespace launcher
{

// The text with the user information (name, password) removed from every
// URL in it, for log lines: "x https://u:p@host/a" -> "x https://host/a".
std::string withoutUrlUserInfo(const std::string& text);

} // namespace launcher
