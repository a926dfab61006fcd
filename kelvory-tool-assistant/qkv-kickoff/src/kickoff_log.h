#pragma once
#include <string>

namespace kickoff
{

// Appends "YYYY/MM/DD hh:mm:ss <message>" (local time) to qkv-kickoff.log in
// the current folder; a file that cannot be opened drops the message.
void addLogs(const std::string& message);

} // namespace kickoff
