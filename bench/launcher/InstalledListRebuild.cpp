// The installed-tools list rebuilt from disk, alone: the work GET port/{id}
// does on every call, without the transport or the rest of the request. Run
// with the service's environment, it reads the same records as the service.
//   InstalledListRebuild           prints the CPU microseconds of one rebuild
//                                  (median of rounds) and the tools found
//   InstalledListRebuild --count N rebuilds N times and prints nothing (for a
//                                  count of its system calls)
#include "launcher/registry/InstalledTools.h"
#include "launcher/startup/ServicePaths.h"
#include "launcher/startup/Settings.h"
#include "launcher_platform/InstallRecords.h"
#include "launcher_platform/KnownFolders.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace
{

double cpuSeconds()
{
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

} // namespace

int main(int argc, char** argv)
{
    using namespace launcher;
    const auto folders = platform::makeXdgKnownFolders();
    const auto records = platform::makeFileInstallRecords(*folders);
    const Settings settings = Settings::fromEnvironment();
    const std::string location = records->value(settings.serviceInstallerId, "InstallLocation").value_or("");
    const ServicePaths paths = ServicePaths::compute(*folders, location, "/nonexistent");
    std::vector<LauncherInstalledTool> list;
    if (!readInstalledToolFile(paths, list))
    {
        std::fprintf(stderr, "no installed tools found\n");
        return 1;
    }
    if (argc == 3 && std::strcmp(argv[1], "--count") == 0)
    {
        for (long i = std::atol(argv[2]); i > 0; --i)
            readInstalledToolFile(paths, list);
        return 0;
    }
    constexpr int kRounds = 7;
    constexpr int kPerRound = 500;
    std::vector<double> perRebuild;
    for (int round = 0; round < kRounds; ++round)
    {
        const double start = cpuSeconds();
        for (int i = 0; i < kPerRound; ++i)
            readInstalledToolFile(paths, list);
        perRebuild.push_back((cpuSeconds() - start) / kPerRound);
    }
    std::sort(perRebuild.begin(), perRebuild.end());
    std::printf("%.1f %zu\n", perRebuild[kRounds / 2] * 1e6, list.size());
    return 0;
}
