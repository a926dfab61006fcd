#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <sys/types.h>

namespace launcher
{

class WaitGroup;

// Log levels as numbered by callers of addLogInfo.
enum LogLevel : int
{
    LogInfo = 0,
    LogDebug = 1,
    LogTrace = 2,
    LogWarning = 3,
    LogError = 4,
    LogFatal = 5,
};

// One line of the service log before formatting.
struct LogEntry
{
    std::string version;
    std::string level;
    std::string message;
    std::chrono::system_clock::time_point time;
};

// Formats one entry as a JSON object line with the keys in fixed order.
class JsonLineFormatter
{
public:
    std::string Format(const LogEntry& entry) const;
};

// Converts the entry's time to UTC, then formats it as a JSON line.
class UTCFormatter
{
public:
    std::string Format(const LogEntry& entry) const;

private:
    JsonLineFormatter inner_;
};

// The service log: one JSON line per call, appended to launcher-service.log
// in the log folder and rotated by size. Every call opens, writes and closes
// the file, so each line is on disk when the call returns. A line whose file
// cannot be opened goes to standard error instead; only a fatal line ends
// the process.
class ServiceLog
{
public:
    static constexpr std::int64_t kMaxLogFileSize = 5242880;
    static constexpr const char* kLogFileName = "launcher-service.log";

    using Clock = std::function<std::chrono::system_clock::time_point()>;

    ServiceLog(std::filesystem::path folder, std::string version, WaitGroup* wg = nullptr);

    void setClock(Clock clock);
    // Called after a fatal line instead of ending the process (tests).
    void setFatalHandler(std::function<void()> handler);

    void addLogInfo(const std::string& message, int level);

    const std::filesystem::path& folder() const { return folder_; }
    std::filesystem::path file() const { return folder_ / kLogFileName; }

    // Removes the oldest regular file of the folder when it holds more than
    // five entries. Runs on a task of its own after a rotation.
    static void cleanUpOldLogFiles(const std::filesystem::path& folder,
                                   std::chrono::system_clock::time_point now);

    static std::string levelText(int level);

private:
    void rotateIfNeeded(std::chrono::system_clock::time_point now, bool& rotated);
    void failOpen(const std::string& error, const LogEntry& entry);
    static void dropCutLine(int fd, ssize_t written);

    std::filesystem::path folder_;
    std::string version_;
    WaitGroup* wg_;
    Clock clock_;
    std::function<void()> fatalHandler_;
    std::mutex mutex_;
};

// The process-wide log used by addLogInfo. Set once by main before any task
// starts; without one, lines go to standard error.
void setServiceLog(ServiceLog* log);
void addLogInfo(const std::string& message, int level);

// Local time as year-month-day hour:minute:second.milliseconds.
std::string localTimeMillis(std::chrono::system_clock::time_point t);
// UTC time as year-month-day hour:minute:second.milliseconds.
std::string utcTimeMillis(std::chrono::system_clock::time_point t);
// UTC time in RFC 3339 with whole seconds and Z.
std::string utcRfc3339Seconds(std::chrono::system_clock::time_point t);
// Local time in RFC 3339 with the zone offset and up to nine fraction
// digits, trailing zeros left out.
std::string localRfc3339Nano(std::chrono::system_clock::time_point t);

} // namespace launcher
