/*
 * Probes loopback ports with a real listener and keeps the service's settings in a small JSON
 * file. A start passes the port from findAvailablePort to getLauncherConf, which stores it only
 * when no file exists yet; otherwise the port in the file wins. formatLauncherConf and
 * parseLauncherConf share four keys, so a key changed in one has to change in the other.
 */
#include "launcher/startup/LauncherConf.h"

#include "launcher/files/FileUtil.h"
#include "launcher/files/Json.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace launcher
{

bool verifyPort(int port)
{
    if (port < 0 || port > 65535)
        return false;
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // Lets the probe bind while closed connections of an earlier listener still linger in
    // TIME_WAIT; a port with a live listener is refused all the same.
    int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The listen counts too, since with SO_REUSEADDR a bind alone can succeed beside another bound
    // socket. The answer holds only for this moment: the socket is closed below, so the port can
    // be taken before the caller binds it.
    bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && ::listen(fd, 1) == 0;
    if (::close(fd) != 0)
        ok = false;
    return ok;
}

bool verifyPort(const std::string& port)
{
    // Five digits keep the value at 99999 or less, so the sum below cannot overflow an int;
    // "70000" passes here and fails the range check of the other overload.
    if (port.empty() || port.size() > 5)
        return false;
    int value = 0;
    for (char c : port)
    {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    return verifyPort(value);
}

int findAvailablePort()
{
    for (int port = kFirstServicePort; port <= kLastServicePort; ++port)
        if (verifyPort(port))
            return port;
    return -1;
}

std::string formatLauncherConf(const LauncherConf& conf)
{
    json::Json j = json::Json::object();
    j["launcherPort"] = conf.launcherPort;
    j["privacyPolicySentInterval"] = conf.privacyPolicySentInterval;
    j["retrySentPrivacyPolicyDataInterval"] = conf.retrySentPrivacyPolicyDataInterval;
    j["allowedZipFileSize"] = conf.allowedZipFileSize;
    return json::dumpSafe(j, 1);
}

bool parseLauncherConf(const std::string& text, LauncherConf& conf, std::string* error)
{
    // Cleared first, so a text that does not parse leaves empty values and not those of an earlier
    // call.
    conf = {};
    auto value = json::parseWhole(text, error);
    if (!value)
        return false;
    if (!value->is_object() && !value->is_null())
    {
        if (error)
            *error = std::string("json: cannot unmarshal ") + value->type_name() + " into LauncherConf";
        return false;
    }
    json::RecordReader r(*value);
    r.text("launcherPort", conf.launcherPort);
    r.text("privacyPolicySentInterval", conf.privacyPolicySentInterval);
    r.text("retrySentPrivacyPolicyDataInterval", conf.retrySentPrivacyPolicyDataInterval);
    r.text("allowedZipFileSize", conf.allowedZipFileSize);
    if (!r.error().empty())
    {
        if (error)
            *error = r.error();
        return false;
    }
    return true;
}

bool getLauncherConf(const std::filesystem::path& file, const std::string& freePort, LauncherConf& conf,
                     std::string* error)
{
    if (!fileExists(file))
    {
        LauncherConf fresh{freePort, "24h", "5m", "102400"};
        bool exists = false;
        std::string err;
        if (createFileExclusiveAtomic(file, formatLauncherConf(fresh), exists, &err))
        {
            conf = fresh;
            return true;
        }
        // Only a failure other than "already there" ends the call; a lost race goes on to the read
        // below.
        if (!exists)
        {
            std::printf("%s\n", err.c_str());
            if (error)
                *error = err;
            return false;
        }
        // Another start created it meanwhile: read what it wrote.
    }
    std::string text;
    std::string err;
    if (!readWholeFile(file, text, &err))
    {
        std::printf("%s\n", err.c_str());
        if (error)
            *error = err;
        return false;
    }
    return parseLauncherConf(text, conf, error);
}

} // namespace launcher
