#pragma once

#include <filesystem>
#include <string>

namespace launcher
{

// Content of launcher.conf; all values are text.
struct LauncherConf
{
    std::string launcherPort;
    std::string privacyPolicySentInterval;
    std::string retrySentPrivacyPolicyDataInterval;
    std::string allowedZipFileSize;
};

constexpr int kFirstServicePort = 60000;
constexpr int kLastServicePort = 60099;

// True when a TCP listener can be opened on 127.0.0.1:<port> and closed
// again. A text that is not a port number gives false.
bool verifyPort(const std::string& port);
bool verifyPort(int port);

// The first free port of 60000..60099, -1 when none is free.
int findAvailablePort();

// The stored configuration. When the file is missing it is created with the
// given free port and the defaults (the create is exclusive, so of two
// processes starting together one writes it and the other reads it).
// Open, write and flush errors are printed to standard output; every error
// is returned as false with its text.
bool getLauncherConf(const std::filesystem::path& file, const std::string& freePort, LauncherConf& conf,
                     std::string* error = nullptr);

std::string formatLauncherConf(const LauncherConf& conf);
bool parseLauncherConf(const std::string& text, LauncherConf& conf, std::string* error = nullptr);

} // namespace launcher
