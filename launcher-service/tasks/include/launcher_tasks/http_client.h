#pragma once
// HTTPS client of the one-shot tasks (libcurl): proxies from the environment,
// time-outs on every request, a size cap on replies read into memory, and
// resumable downloads with a progress line.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace launcher_tasks
{

struct HttpLimits
{
    std::chrono::seconds connectTimeout{10};
    // A transfer slower than one byte per second for this long is aborted.
    std::chrono::seconds stallTimeout{30};
    // Whole-request bound for replies read into memory (not for downloads).
    std::chrono::seconds requestTimeout{60};
    std::size_t maxReplyBytes = 8u << 20;
    // Largest file a download may grow to, resumed bytes included; an
    // installer is far smaller, a server that sends more is cut off.
    std::int64_t maxDownloadBytes = std::int64_t{4} << 30;
    std::string caBundle; // empty: the system's certificate store
};

struct HttpResponse
{
    long status = 0;
    std::string body;
};

struct DownloadResult
{
    bool ok = false;   // transfer ended without error, status 200/206, file complete
    std::string error; // why not
    long status = 0;
    std::filesystem::path file; // the complete file (ok) or the partial one
    // The partial file is of no use to a later download: the server sent more than the cap,
    // another range than the one asked, or a size that the file does not match. Otherwise a
    // partial file is a true beginning of the body, which the next download continues.
    bool discard = false;
};

class HttpClient
{
public:
    explicit HttpClient(HttpLimits limits);

    bool get(const std::string& url, const std::vector<std::string>& headers, HttpResponse& out,
             std::string* error) const;
    bool postForm(const std::string& url, const std::string& formBody, HttpResponse& out,
                  std::string* error) const;

    // Progress callback: received bytes (resumed ones included) and the expected
    // size, 0 when unknown. Called from the transfer and once at its end.
    using Progress = std::function<void(std::int64_t received, std::int64_t expected)>;

    // Downloads into the folder. The partial file is "<name from the URL>.part",
    // continued when it exists and the server answers a range request with 206.
    // The complete file is renamed to the server's Content-Disposition name
    // reduced to a safe last component, else to the URL's last path element.
    DownloadResult download(const std::string& url, const std::vector<std::string>& headers,
                            const std::filesystem::path& folder, const Progress& progress) const;

    const HttpLimits& limits() const { return limits_; }

private:
    HttpLimits limits_;
};

// A server-supplied file name reduced to its last path component; empty when
// nothing safe is left ("", ".", "..", control characters, over 255 bytes).
std::string safeFileName(const std::string& name);

// The filename of a Content-Disposition header value, empty when it has none.
std::string contentDispositionFileName(const std::string& headerValue);

} // namespace launcher_tasks
