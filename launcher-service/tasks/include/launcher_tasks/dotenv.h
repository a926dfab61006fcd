#pragma once
// Reader and writer of .env files (KEY=VALUE lines).
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace launcher_tasks
{

using EnvEntries = std::vector<std::pair<std::string, std::string>>;

// Parses .env text: blank lines and lines beginning with # are skipped, an
// optional "export " prefix is allowed, values may be unquoted (a " #" starts a
// comment), single-quoted (taken literally) or double-quoted (\n, \", \\ escapes).
// Returns false with an error text on a line that is not KEY=VALUE.
bool parseDotEnv(const std::string& text, EnvEntries& out, std::string* error);

// Loads the file into the process environment; variables that are already set
// keep their values. False when the file cannot be read or parsed.
bool loadDotEnvFile(const std::filesystem::path& file, std::string* error);

// One KEY="value" line per entry; false on a key that is not a name.
bool formatDotEnv(const EnvEntries& entries, std::string& text, std::string* error);

// Writes one KEY="value" line per entry, replacing the file atomically.
bool writeDotEnvFile(const std::filesystem::path& file, const EnvEntries& entries, std::string* error);

} // namespace launcher_tasks
