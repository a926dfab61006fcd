/*
 * Writes the service log as JSON lines and formats the time texts used for it and for others. A
 * call to the free addLogInfo goes to the ServiceLog set in g_log, or to standard error when there
 * is none. Under its mutex, ServiceLog makes the folder, rotates a full file, then opens, appends
 * and closes; a line that misses the file goes to standard error. After a rotation a detached
 * thread removes one old file, and a fatal line is acted on last, once the lock is released.
 */
#include "launcher/log/ServiceLog.h"

#include "launcher/WaitGroup.h"
#include "launcher/files/FileUtil.h"
#include "launcher/files/Json.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace launcher
{

namespace fs = std::filesystem;
using std::chrono::system_clock;

namespace
{

std::tm utcTm(system_clock::time_point t)
{
    std::time_t secs = system_clock::to_time_t(t);
    std::tm tm{};
    gmtime_r(&secs, &tm);
    return tm;
}

std::tm localTm(system_clock::time_point t)
{
    std::time_t secs = system_clock::to_time_t(t);
    std::tm tm{};
    localtime_r(&secs, &tm);
    return tm;
}

// Nanoseconds within the second, also for times before 1970.
long long subsecondNanos(system_clock::time_point t)
{
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
    long long r = ns % 1000000000LL;
    if (r < 0)
        r += 1000000000LL;
    return r;
}

std::string formatTm(const std::tm& tm, const char* format)
{
    char buffer[64];
    size_t n = std::strftime(buffer, sizeof buffer, format, &tm);
    return std::string(buffer, n);
}

// Not owned: the log set here must outlive every call that may still use it.
std::atomic<ServiceLog*> g_log{nullptr};

} // namespace

std::string localTimeMillis(system_clock::time_point t)
{
    char ms[24];
    std::snprintf(ms, sizeof ms, ".%03lld", subsecondNanos(t) / 1000000);
    return formatTm(localTm(t), "%Y-%m-%d %H:%M:%S") + ms;
}

std::string utcTimeMillis(system_clock::time_point t)
{
    char ms[24];
    std::snprintf(ms, sizeof ms, ".%03lld", subsecondNanos(t) / 1000000);
    return formatTm(utcTm(t), "%Y-%m-%d %H:%M:%S") + ms;
}

std::string utcRfc3339Seconds(system_clock::time_point t)
{
    return formatTm(utcTm(t), "%Y-%m-%dT%H:%M:%SZ");
}

std::string localRfc3339Nano(system_clock::time_point t)
{
    std::tm tm = localTm(t);
    std::string out = formatTm(tm, "%Y-%m-%dT%H:%M:%S");
    long long nanos = subsecondNanos(t);
    if (nanos != 0)
    {
        char frac[32];
        std::snprintf(frac, sizeof frac, ".%09lld", nanos);
        std::string f = frac;
        // Ends before the point, since nanos is not zero: 120000000 gives ".120000000" and is cut
        // to ".12".
        while (f.back() == '0')
            f.pop_back();
        out += f;
    }
    long offset = tm.tm_gmtoff;
    if (offset == 0)
    {
        out += 'Z';
    }
    else
    {
        char zone[40];
        // Division keeps the sign in C++, so hours and minutes come from the magnitude: -12600
        // gives 12600, then 3 and 30, written "-03:30".
        long a = offset < 0 ? -offset : offset;
        std::snprintf(zone, sizeof zone, "%c%02ld:%02ld", offset < 0 ? '-' : '+', a / 3600, (a / 60) % 60);
        out += zone;
    }
    return out;
}

std::string JsonLineFormatter::Format(const LogEntry& entry) const
{
    // The keys are set in alphabetical order, so the line reads the same whether the object sorts
    // its keys or keeps their insertion order.
    json::Json line = json::Json::object();
    line["launcher-service-version"] = entry.version;
    line["level"] = entry.level;
    line["msg"] = entry.message;
    line["time"] = utcRfc3339Seconds(entry.time);
    return json::dumpSafe(line) + "\n";
}

std::string UTCFormatter::Format(const LogEntry& entry) const
{
    // The time point is zone-free; the inner formatter writes it in UTC.
    return inner_.Format(entry);
}

ServiceLog::ServiceLog(fs::path folder, std::string version, WaitGroup* wg)
    : folder_(std::move(folder)), version_(std::move(version)), wg_(wg),
      clock_([] { return system_clock::now(); })
{
}

// The clock runs while the mutex is held, so it must not log through this object.
void ServiceLog::setClock(Clock clock)
{
    std::lock_guard<std::mutex> lock(mutex_);
    clock_ = std::move(clock);
}

void ServiceLog::setFatalHandler(std::function<void()> handler)
{
    std::lock_guard<std::mutex> lock(mutex_);
    fatalHandler_ = std::move(handler);
}

std::string ServiceLog::levelText(int level)
{
    switch (level)
    {
    case LogDebug:
        return "debug";
    case LogTrace:
        return "trace";
    case LogWarning:
        return "warning";
    case LogError:
        return "error";
    case LogFatal:
        return "fatal";
    // A number outside the enum is logged as "info" too.
    default:
        return "info";
    }
}

// Runs under the mutex and before the new line is written, so a file may pass the limit by its
// last line and is moved away at the next call. A file of exactly 5242880 bytes is already full.
// At 03:04:05 UTC on 2 January 2024 the new name is launcher-service.log.20240102030405.log.
void ServiceLog::rotateIfNeeded(system_clock::time_point now, bool& rotated)
{
    rotated = false;
    fs::path current = file();
    if (!fileExists(current) || getFileSize(current) < kMaxLogFileSize)
        return;
    fs::path target =
        folder_ / (std::string(kLogFileName) + "." + formatTm(utcTm(now), "%Y%m%d%H%M%S") + ".log");
    // A rotated file of the same second is never replaced; the rotation is
    // then tried again at the next line.
    if (::renameat2(AT_FDCWD, current.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
        rotated = true;
}

void ServiceLog::failOpen(const std::string& error, const LogEntry& entry)
{
    // The line goes to standard error after the reason it missed the file:
    // a log that cannot be opened or written (no descriptor left, a full
    // disk) costs the line its place in the file, never the service.
    std::string lines = UTCFormatter().Format(LogEntry{entry.version, "error", error, entry.time}) +
                        UTCFormatter().Format(entry);
    std::fwrite(lines.data(), 1, lines.size(), stderr);
    std::fflush(stderr);
}

void ServiceLog::dropCutLine(int fd, ssize_t written)
{
    // A line cut short (a full disk) would run into the next one; its start
    // is taken off again when nothing was appended behind it.
    if (written <= 0)
        return;
    // On an append descriptor the offset after a write is the end of the bytes just written. With
    // 10 bytes written, an end of 100 and a size of 100, the file is cut to 90; a size of 130
    // means that another process has appended, and nothing is cut. A FIFO has no offset, so lseek
    // gives -1 and the cut is skipped.
    const off_t end = ::lseek(fd, 0, SEEK_CUR);
    struct stat st
    {
    };
    if (end >= written && ::fstat(fd, &st) == 0 && st.st_size == end)
        (void)::ftruncate(fd, end - written);
}

void ServiceLog::addLogInfo(const std::string& message, int level)
{
    if (level == LogDebug || level == LogTrace)
        return;
    bool fatal = level == LogFatal;
    std::function<void()> onFatal;
    bool rotated = false;
    {
        // Held from reading the clock to closing the file, so this object's lines stand in the
        // order of their clock readings and no other thread writes during a rotation.
        std::lock_guard<std::mutex> lock(mutex_);
        onFatal = fatalHandler_;
        system_clock::time_point now = clock_();
        std::string error;
        std::error_code ec;
        // A failure here is not reported by itself: the open below then fails and gives the
        // reason.
        if (!fs::is_directory(folder_, ec))
            makeFolder(folder_, &error);
        rotateIfNeeded(now, rotated);
        LogEntry entry{version_, levelText(level), message, now};
        // Not waiting on a FIFO put in the log's place for a reader.
        int fd = ::open(file().c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0600);
        if (fd < 0)
        {
            failOpen("open " + file().string() + ": " + errnoText(errno), entry);
        }
        else
        {
            std::string line = UTCFormatter().Format(entry);
            // One write per line on an append descriptor keeps lines whole
            // even when several processes share the file.
            ssize_t rc;
            do
            {
                rc = ::write(fd, line.data(), line.size());
            } while (rc < 0 && errno == EINTR);
            if (rc != static_cast<ssize_t>(line.size()))
            {
                // Saved before dropCutLine, whose system calls may change errno. A short write
                // sets no errno, so it is reported as a full disk.
                const int err = rc < 0 ? errno : ENOSPC;
                dropCutLine(fd, rc);
                failOpen("write " + file().string() + ": " + errnoText(err), entry);
            }
            ::close(fd);
        }
        if (rotated)
        {
            // Counted before the thread starts, so that a waiter cannot see zero while the cleanup
            // is still to come.
            if (wg_)
                wg_->add(1);
            // The thread may outlive this object, so it gets copies of the folder and the pointer
            // instead of this; the wait group itself must last until done is called.
            WaitGroup* wg = wg_;
            fs::path folder = folder_;
            std::thread(
                [folder, now, wg]
                {
                    cleanUpOldLogFiles(folder, now);
                    if (wg)
                        wg->done();
                })
                .detach();
        }
    }
    // The lock is free by now, so the handler may log through this object without a deadlock.
    if (fatal)
    {
        if (onFatal)
        {
            onFatal();
            return;
        }
        // _Exit runs no destructors or exit handlers and need not flush streams, so buffered
        // output is written out first.
        std::fflush(stdout);
        std::_Exit(1);
    }
}

void ServiceLog::cleanUpOldLogFiles(const fs::path& folder, system_clock::time_point now)
{
    std::error_code ec;
    std::vector<fs::directory_entry> entries;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        entries.push_back(*it);
    // Every entry counts here, folders and links included, though only regular files are
    // candidates for removal. A listing that failed midway removes nothing.
    if (ec || entries.size() <= 5)
        return;
    // With the strict comparison below, the order by name settles equal times: the first name
    // goes.
    std::sort(entries.begin(), entries.end(),
              [](const fs::directory_entry& a, const fs::directory_entry& b)
              { return a.path().filename().string() < b.path().filename().string(); });
    const fs::directory_entry* oldest = nullptr;
    fs::file_time_type oldestTime;
    // File times use another clock, so the offset of the given time from the system clock is
    // carried over: a now one hour ahead puts this limit one hour ahead as well.
    auto nowFile = fs::file_time_type::clock::now() + (now - system_clock::now());
    for (const auto& e : entries)
    {
        std::error_code sec;
        // is_regular_file follows links, so links need a check of their own.
        if (!e.is_regular_file(sec) || e.is_symlink(sec))
            continue;
        auto t = fs::last_write_time(e.path(), sec);
        if (sec || t >= nowFile)
            continue;
        if (!oldest || t < oldestTime)
        {
            oldest = &e;
            oldestTime = t;
        }
    }
    if (oldest)
    {
        std::error_code rec;
        fs::remove(oldest->path(), rec);
    }
}

void setServiceLog(ServiceLog* log)
{
    g_log.store(log);
}

void addLogInfo(const std::string& message, int level)
{
    if (ServiceLog* log = g_log.load())
    {
        log->addLogInfo(message, level);
        return;
    }
    if (level == LogDebug || level == LogTrace)
        return;
    LogEntry entry{"", ServiceLog::levelText(level), message, system_clock::now()};
    std::string line = UTCFormatter().Format(entry);
    std::fwrite(line.data(), 1, line.size(), stderr);
    if (level == LogFatal)
    {
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(1);
    }
}

} // namespace launcher
