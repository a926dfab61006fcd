#pragma once
#include <string>

namespace launcher_tasks
{

// Version-3 (MD5) UUID of the name in the DNS namespace, canonical lower-case form.
std::string uuidV3Dns(const std::string& name);

// True for 36 characters of lower-case hex digits with hyphens at 8, 13, 18, 23.
bool isCanonicalUuid(const std::string& text);

} // namespace launcher_tasks
