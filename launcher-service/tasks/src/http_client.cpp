/*
 * Performs HTTP requests with libcurl: small replies go to memory, large files to disk with
 * resumption. Each request builds its own Handle, which prepare fills with the options common to
 * all of them; get and postForm then share performInMemory. download writes to a ".part" file
 * through callbacks that share one DownloadState, judges the outcome from that state, the curl
 * result and the HTTP status, and renames the file once it is complete. The name parsers above it
 * turn server input into a plain file name.
 */
#include "launcher_tasks/http_client.h"

#include "launcher_tasks/url.h"

#include <curl/curl.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace launcher_tasks
{
namespace
{

// Several threads may make their first request together; call_once lets one of them initialise
// libcurl while the others wait.
void initCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Setting CURLOPT_NOPROXY replaces what libcurl would read from the environment, so the user's
// list has to be carried over here. The first variable that is not empty is used, NO_PROXY before
// no_proxy.
std::string noProxyList()
{
    // Loopback never goes through a proxy; the user's own exceptions stay.
    std::string list = "localhost,127.0.0.1,::1";
    for (const char* name : {"NO_PROXY", "no_proxy"})
    {
        const char* v = std::getenv(name);
        if (v && *v)
        {
            list = std::string(v) + "," + list;
            break;
        }
    }
    return list;
}

// Owns the curl handle and its header list and frees both on every way out, including a prepare
// that failed halfway. libcurl does not copy the header list, so this object has to outlive the
// transfer. It is passed by reference, as a copy would free both twice.
struct Handle
{
    CURL* curl = nullptr;
    curl_slist* headers = nullptr;
    std::string noProxy;
    ~Handle()
    {
        curl_slist_free_all(headers);
        if (curl)
            curl_easy_cleanup(curl);
    }
};

bool prepare(Handle& h, const std::string& url, const std::vector<std::string>& headers,
             const HttpLimits& limits, std::string* error)
{
    initCurlOnce();
    h.curl = curl_easy_init();
    if (!h.curl)
    {
        if (error)
            *error = "cannot create an HTTP request";
        return false;
    }
    if (curl_easy_setopt(h.curl, CURLOPT_URL, url.c_str()) != CURLE_OK)
    {
        if (error)
            *error = "invalid URL";
        return false;
    }
    h.noProxy = noProxyList();
    curl_easy_setopt(h.curl, CURLOPT_NOPROXY, h.noProxy.c_str());
    // The first request may use http or https, but a redirect is followed to https only, and at
    // most ten of them.
    curl_easy_setopt(h.curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h.curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(h.curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h.curl, CURLOPT_MAXREDIRS, 10L);
    // Keeps libcurl from using signals for its timeouts, which would not suit a process with
    // several threads.
    curl_easy_setopt(h.curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h.curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(limits.connectTimeout.count()));
    // Gives up when less than one byte a second arrives for the stall timeout. No total limit is
    // set here, so a long download may go on while data flows; performInMemory adds one for small
    // replies.
    curl_easy_setopt(h.curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h.curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits.stallTimeout.count()));
    if (!limits.caBundle.empty())
        curl_easy_setopt(h.curl, CURLOPT_CAINFO, limits.caBundle.c_str());
    for (const auto& header : headers)
        h.headers = curl_slist_append(h.headers, header.c_str());
    if (h.headers)
        curl_easy_setopt(h.curl, CURLOPT_HTTPHEADER, h.headers);
    return true;
}

struct MemorySink
{
    std::string* body;
    std::size_t cap;
    bool overflow = false;
};

// libcurl calls this for each piece of the body. Returning less than n makes it abort the
// transfer.
size_t writeMemory(char* data, size_t size, size_t count, void* user)
{
    auto* sink = static_cast<MemorySink*>(user);
    const size_t n = size * count;
    // The sum is tested before appending, so the body does not grow past the cap: with a cap of 10
    // and 8 bytes held, a piece of 3 is refused whole.
    if (sink->body->size() + n > sink->cap)
    {
        sink->overflow = true;
        return 0;
    }
    sink->body->append(data, n);
    return n;
}

bool performInMemory(Handle& h, const HttpLimits& limits, HttpResponse& out, std::string* error)
{
    out = {};
    MemorySink sink{&out.body, limits.maxReplyBytes};
    curl_easy_setopt(h.curl, CURLOPT_WRITEFUNCTION, writeMemory);
    curl_easy_setopt(h.curl, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(h.curl, CURLOPT_TIMEOUT, static_cast<long>(limits.requestTimeout.count()));
    const CURLcode rc = curl_easy_perform(h.curl);
    // Looked at before rc, because the abort from writeMemory shows up there merely as a general
    // write error.
    if (sink.overflow)
    {
        if (error)
            *error = "reply larger than " + std::to_string(limits.maxReplyBytes) + " bytes";
        return false;
    }
    if (rc != CURLE_OK)
    {
        if (error)
            *error = curl_easy_strerror(rc);
        return false;
    }
    // A reply counts as success whatever its status, so a 404 also returns true and callers have
    // to check the status themselves.
    curl_easy_getinfo(h.curl, CURLINFO_RESPONSE_CODE, &out.status);
    return true;
}

std::string lastPathElement(const std::string& url)
{
    const auto parsed = parseUrl(url);
    if (!parsed)
        return {};
    const std::string& path = parsed->path;
    const auto slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // Undo percent escapes so that the file is named as the server meant it.
    std::string decoded;
    for (std::size_t i = 0; i < name.size(); ++i)
    {
        // Needs two more characters after the '%', so a cut-off escape at the end is copied as it
        // is. "My%20Tool.bin" gives "My Tool.bin". An escaped slash becomes a real one here, which
        // is why the caller passes the result through safeFileName.
        if (name[i] == '%' && i + 2 < name.size())
        {
            decoded += static_cast<char>(std::strtol(name.substr(i + 1, 2).c_str(), nullptr, 16));
            i += 2;
        }
        else
        {
            decoded += name[i];
        }
    }
    return decoded;
}

std::string trimmed(const std::string& text)
{
    const auto b = text.find_first_not_of(" \t");
    const auto e = text.find_last_not_of(" \t\r\n");
    return b == std::string::npos ? std::string() : text.substr(b, e - b + 1);
}

// A Content-Range value: "bytes first-last/total" or "bytes */total"; -1 where the
// value gives none (an unknown total is "*").
struct ContentRange
{
    bool valid = false;
    std::int64_t first = -1;
    std::int64_t last = -1;
    std::int64_t total = -1;
};

bool parseCount(const std::string& text, std::int64_t& out)
{
    // At most 18 digits are accepted, which fit into 64 bits, so stoll cannot overflow or throw.
    // Signs and blanks are refused as well.
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    out = std::stoll(text);
    return true;
}

ContentRange parseContentRange(const std::string& header)
{
    ContentRange r;
    const std::string value = trimmed(header);
    if (strncasecmp(value.c_str(), "bytes ", 6) != 0)
        return r;
    const auto slash = value.find('/');
    if (slash == std::string::npos)
        return r;
    const std::string span = trimmed(value.substr(6, slash - 6));
    const std::string total = value.substr(slash + 1);
    if (total != "*" && !parseCount(total, r.total))
        return r;
    // This form comes without a range, so it says something only if the total is known.
    if (span == "*")
    {
        r.valid = r.total >= 0;
        return r;
    }
    const auto dash = span.find('-');
    // Both ends are inclusive, so the last byte must lie below the total: "0-199/200" is accepted,
    // "0-200/200" is not.
    r.valid = dash != std::string::npos && parseCount(span.substr(0, dash), r.first) &&
              parseCount(span.substr(dash + 1), r.last) && r.first <= r.last &&
              (r.total < 0 || r.last < r.total);
    return r;
}

// What the header, write and progress callbacks share during one round of a download. Once the
// file is open, resumedFrom plus received is the length it should have. writeFailed says that a
// callback stopped the transfer on purpose, and writeError says why.
struct DownloadState
{
    std::filesystem::path partial;
    std::int64_t resumedFrom = 0;
    std::int64_t received = 0;
    long status = 0;
    std::string dispositionName;
    std::string contentRange;
    int fd = -1;
    bool writeFailed = false;
    bool discard = false; // what the file holds is of no use to a later download
    std::string writeError;
    std::int64_t maxBytes = 0;
    const HttpClient::Progress* progress = nullptr;
};

// libcurl hands over one header line at a time, before the body. The status and range noted here
// decide how downloadWrite opens the file.
size_t downloadHeader(char* data, size_t size, size_t count, void* user)
{
    auto* st = static_cast<DownloadState*>(user);
    const size_t n = size * count;
    std::string line(data, n);
    if (line.rfind("HTTP/", 0) == 0)
    {
        // A new reply (after a redirect): forget the headers of the last one.
        st->dispositionName.clear();
        st->contentRange.clear();
        const auto space = line.find(' ');
        // "HTTP/1.1 206 Partial Content" gives 206; a line without a blank gives 0, which
        // downloadWrite treats as not storable.
        st->status = space == std::string::npos ? 0 : std::strtol(line.c_str() + space + 1, nullptr, 10);
        return n;
    }
    const auto colon = line.find(':');
    // strncasecmp compares only as many characters as stand before the colon, so a shorter name
    // such as "content" would match too. Comparing the length as well demands the full name.
    if (colon != std::string::npos && strncasecmp(line.c_str(), "content-disposition", colon) == 0 &&
        colon == std::strlen("content-disposition"))
        st->dispositionName = contentDispositionFileName(line.substr(colon + 1));
    if (colon != std::string::npos && strncasecmp(line.c_str(), "content-range", colon) == 0 &&
        colon == std::strlen("content-range"))
        st->contentRange = line.substr(colon + 1);
    return n;
}

size_t downloadWrite(char* data, size_t size, size_t count, void* user)
{
    auto* st = static_cast<DownloadState*>(user);
    const size_t n = size * count;
    if (st->status != 200 && st->status != 206)
        return n; // an error page is read and dropped, never stored as the installer
    // The file is opened with the first piece of a body, because only then are the status and
    // range known that choose between appending and truncating. A reply without a body leaves fd
    // at -1, which download checks later.
    if (st->fd < 0)
    {
        int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW;
        if (st->status == 206)
        {
            // Appended only where the server continues the partial file.
            const ContentRange range = parseContentRange(st->contentRange);
            // Appending is right only if the server starts exactly where the partial file ends;
            // any other offset would leave a gap or repeat bytes.
            if (!range.valid || range.first != st->resumedFrom)
            {
                st->writeFailed = true;
                st->discard = true;
                st->writeError = "the server sent another range (" + trimmed(st->contentRange) +
                                 ") than bytes " + std::to_string(st->resumedFrom) + "-";
                return 0;
            }
            flags |= O_APPEND;
        }
        else
        {
            flags |= O_TRUNC; // the server ignored the range: start again
            // The old bytes no longer count, so the size limit and the final length start from
            // zero.
            st->resumedFrom = 0;
        }
        st->fd = ::open(st->partial.c_str(), flags, 0600);
        if (st->fd < 0)
        {
            st->writeFailed = true;
            st->writeError = "open " + st->partial.string() + ": " + std::strerror(errno);
            return 0;
        }
    }
    // The limit covers the whole file and not just this transfer: with a maximum of 100, 60 bytes
    // resumed and 30 received, a piece of 11 makes 101 and is refused.
    if (st->resumedFrom + st->received + static_cast<std::int64_t>(n) > st->maxBytes)
    {
        st->writeFailed = true;
        st->discard = true;
        st->writeError = "download larger than " + std::to_string(st->maxBytes) + " bytes";
        return 0;
    }
    size_t done = 0;
    // write may take fewer bytes than asked or be interrupted by a signal, so it is repeated from
    // where it stopped. After a real error discard stays false and the partial file can be
    // continued later.
    while (done < n)
    {
        const ssize_t w = ::write(st->fd, data + done, n - done);
        if (w < 0)
        {
            if (errno == EINTR)
                continue;
            st->writeFailed = true;
            st->writeError = std::string("write: ") + std::strerror(errno);
            return 0;
        }
        done += static_cast<size_t>(w);
    }
    st->received += static_cast<std::int64_t>(n);
    return n;
}

int downloadProgress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t)
{
    auto* st = static_cast<DownloadState*>(user);
    if (!st->progress || !*st->progress)
        return 0;
    // libcurl counts this transfer alone, so the resumed part is added to both numbers: 60 resumed
    // with 20 of 40 received reports 80 of 100. An unknown total is passed on as 0.
    const std::int64_t base = st->status == 206 ? st->resumedFrom : 0;
    (*st->progress)(base + now, total > 0 ? base + total : 0);
    // Any value other than 0 would make libcurl abort the transfer.
    return 0;
}

} // namespace

// Keeps the part after the last slash or backslash, so the name cannot lead out of the folder it
// is joined to. Trailing blanks and dots go too, which turns ".." into nothing. An empty result
// means that there is no usable name, and the caller has to supply another.
std::string safeFileName(const std::string& name)
{
    const auto cut = name.find_last_of("/\\");
    std::string last = cut == std::string::npos ? name : name.substr(cut + 1);
    while (!last.empty() && (last.back() == ' ' || last.back() == '.'))
        last.pop_back();
    if (last.empty() || last == "." || last == ".." || last.size() > 255)
        return {};
    // The byte is taken as unsigned so that UTF-8 bytes from 0x80 up pass and are not mistaken for
    // negative control characters.
    for (unsigned char c : last)
        if (c < 0x20 || c == 0x7f)
            return {};
    return last;
}

// Splits the header value into its parts at semicolons and reads "filename" and "filename*". The
// extended form wins when it is not empty, and the last of several equal keys counts. The result
// is raw server input, so download runs it through safeFileName.
std::string contentDispositionFileName(const std::string& headerValue)
{
    std::string plain, extended;
    std::size_t pos = 0;
    while (pos < headerValue.size())
    {
        std::size_t end = headerValue.find(';', pos);
        bool quoted = false;
        // Looks for the next semicolon outside quotes, so that filename="a;b.bin" stays one part.
        // If none follows, end finishes as npos and the part reaches to the end of the value.
        for (std::size_t i = pos; i < headerValue.size(); ++i)
        {
            if (headerValue[i] == '"')
                quoted = !quoted;
            if (headerValue[i] == ';' && !quoted)
            {
                end = i;
                break;
            }
            end = std::string::npos;
        }
        std::string part = headerValue.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        pos = end == std::string::npos ? headerValue.size() : end + 1;
        const auto b = part.find_first_not_of(" \t");
        if (b == std::string::npos)
            continue;
        part = part.substr(b);
        while (!part.empty() &&
               (part.back() == ' ' || part.back() == '\t' || part.back() == '\r' || part.back() == '\n'))
            part.pop_back();
        const auto eq = part.find('=');
        if (eq == std::string::npos)
            continue;
        std::string key = part.substr(0, eq);
        while (!key.empty() && key.back() == ' ')
            key.pop_back();
        std::string value = part.substr(eq + 1);
        if (strcasecmp(key.c_str(), "filename") == 0)
        {
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            {
                std::string unq;
                for (std::size_t i = 1; i + 1 < value.size(); ++i)
                {
                    // A backslash is dropped and the character after it kept. The bound makes sure
                    // that this character is not the closing quote.
                    if (value[i] == '\\' && i + 2 < value.size())
                        ++i;
                    unq += value[i];
                }
                value = unq;
            }
            plain = value;
        }
        else if (strcasecmp(key.c_str(), "filename*") == 0)
        {
            // The extended form looks like UTF-8''My%20Tool.bin: the text up to the two quotes is
            // cut off and the rest percent-decoded. The bytes are kept as they come, without
            // conversion from the named charset.
            const auto tick = value.find("''");
            std::string enc = tick == std::string::npos ? value : value.substr(tick + 2);
            std::string decoded;
            for (std::size_t i = 0; i < enc.size(); ++i)
            {
                if (enc[i] == '%' && i + 2 < enc.size())
                {
                    decoded += static_cast<char>(std::strtol(enc.substr(i + 1, 2).c_str(), nullptr, 16));
                    i += 2;
                }
                else
                {
                    decoded += enc[i];
                }
            }
            extended = decoded;
        }
    }
    return extended.empty() ? plain : extended;
}

HttpClient::HttpClient(HttpLimits limits) : limits_(std::move(limits)) {}

bool HttpClient::get(const std::string& url, const std::vector<std::string>& headers, HttpResponse& out,
                     std::string* error) const
{
    Handle h;
    if (!prepare(h, url, headers, limits_, error))
        return false;
    return performInMemory(h, limits_, out, error);
}

bool HttpClient::postForm(const std::string& url, const std::string& formBody, HttpResponse& out,
                          std::string* error) const
{
    Handle h;
    if (!prepare(h, url, {"Content-Type: application/x-www-form-urlencoded"}, limits_, error))
        return false;
    curl_easy_setopt(h.curl, CURLOPT_POST, 1L);
    // The explicit size keeps libcurl from measuring the body with strlen. libcurl does not copy
    // the body either, so formBody has to stay alive until the request is done, as it does within
    // this call.
    curl_easy_setopt(h.curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(formBody.size()));
    curl_easy_setopt(h.curl, CURLOPT_POSTFIELDS, formBody.c_str());
    return performInMemory(h, limits_, out, error);
}

// Fetches a URL into the folder, continuing a partial file from an earlier call. On failure
// result.file names the partial file and discard tells the caller whether to delete it; ok is set
// only after the final rename.
DownloadResult HttpClient::download(const std::string& url, const std::vector<std::string>& headers,
                                    const std::filesystem::path& folder, const Progress& progress) const
{
    DownloadResult result;
    const std::string urlName = safeFileName(lastPathElement(url));
    const std::string baseName = urlName.empty() ? "download" : urlName;
    // Runs at most twice: only the first round can restart, and each round begins with fresh state
    // and a new curl handle.
    for (int round = 0;; ++round)
    {
        DownloadState st;
        // The partial name comes from the URL and not from the server's headers, because it must
        // be known before the request and be the same next time for a resumption to find it.
        st.partial = folder / (baseName + ".part");
        st.progress = &progress;
        st.maxBytes = limits_.maxDownloadBytes;
        result.file = st.partial;
        struct stat sb
        {
        };
        // With lstat a symbolic link is seen as such and refused, not followed. A missing file
        // leaves resumedFrom at 0, a plain download from the start.
        if (::lstat(st.partial.c_str(), &sb) == 0)
        {
            if (!S_ISREG(sb.st_mode))
            {
                result.error = st.partial.string() + " is not a regular file";
                return result;
            }
            st.resumedFrom = static_cast<std::int64_t>(sb.st_size);
        }
        Handle h;
        if (!prepare(h, url, headers, limits_, &result.error))
            return result;
        curl_easy_setopt(h.curl, CURLOPT_HEADERFUNCTION, downloadHeader);
        curl_easy_setopt(h.curl, CURLOPT_HEADERDATA, &st);
        curl_easy_setopt(h.curl, CURLOPT_WRITEFUNCTION, downloadWrite);
        curl_easy_setopt(h.curl, CURLOPT_WRITEDATA, &st);
        curl_easy_setopt(h.curl, CURLOPT_XFERINFOFUNCTION, downloadProgress);
        curl_easy_setopt(h.curl, CURLOPT_XFERINFODATA, &st);
        curl_easy_setopt(h.curl, CURLOPT_NOPROGRESS, 0L);
        if (st.resumedFrom > 0)
            curl_easy_setopt(h.curl, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(st.resumedFrom));
        const CURLcode rc = curl_easy_perform(h.curl);
        if (st.fd >= 0)
        {
            // Flushed before the rename, so that the final name is not given to data the disk has
            // failed to take. An earlier write error is kept, since it is closer to the cause.
            if (::fsync(st.fd) != 0 && !st.writeFailed)
            {
                // What reached the disk is unknown.
                st.writeFailed = true;
                st.discard = true;
                st.writeError = std::string("flush: ") + std::strerror(errno);
            }
            ::close(st.fd);
        }
        long status = 0;
        curl_easy_getinfo(h.curl, CURLINFO_RESPONSE_CODE, &status);
        if (rc == CURLE_RANGE_ERROR && st.resumedFrom > 0 && round == 0)
        {
            // The server does not continue the partial file: it ignores the range or sends
            // another one. The download starts again from the first byte.
            ::unlink(st.partial.c_str());
            continue;
        }
        result.status = status;
        curl_off_t size = -1;
        curl_easy_getinfo(h.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &size);
        if (progress && (status == 200 || status == 206))
        {
            // Reports the final count once more, from the bytes actually written.
            const std::int64_t base = status == 206 ? st.resumedFrom : 0;
            progress(base + st.received, size > 0 ? base + size : 0);
        }
        // Comes before the check of rc, which would tell no more than that a callback refused the
        // data.
        if (st.writeFailed)
        {
            result.error = st.writeError;
            result.discard = st.discard;
            return result;
        }
        // 416 to a range request: the partial file already holds the whole body, when it is
        // as long as the server's file.
        const ContentRange range = parseContentRange(st.contentRange);
        // With 150 bytes in the partial file and a body of 100, the file cannot be a beginning of
        // it, so the caller is told to throw it away.
        if (status == 416 && st.resumedFrom > 0 && range.valid && range.total != st.resumedFrom)
        {
            result.error = "the partial file holds " + std::to_string(st.resumedFrom) +
                           " bytes of a body of " + std::to_string(range.total);
            result.discard = true;
            return result;
        }
        const bool alreadyComplete = status == 416 && st.resumedFrom > 0;
        if (rc != CURLE_OK && !alreadyComplete)
        {
            result.error = curl_easy_strerror(rc);
            return result;
        }
        // The body of any other status was dropped by downloadWrite, so nothing was stored and the
        // partial file is left as it was.
        if (status != 200 && status != 206 && !alreadyComplete)
        {
            result.error = "server answered with status " + std::to_string(status);
            return result;
        }
        // A range that ends before the body does leaves the file short.
        if (status == 206 && range.valid && range.total >= 0 && st.resumedFrom + st.received != range.total)
        {
            result.error = "download holds " + std::to_string(st.resumedFrom + st.received) + " of " +
                           std::to_string(range.total) + " bytes";
            result.discard = st.resumedFrom + st.received > range.total;
            return result;
        }
        // No body to a range request that reaches the end of the server's file: the
        // partial file is whole already.
        const bool wholeAlready = st.resumedFrom > 0 && size == st.resumedFrom;
        if (status == 200 && st.fd < 0 && !wholeAlready)
        {
            // An empty body: make the (empty) file so that the check sees it.
            const int fd =
                ::open(st.partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
            if (fd >= 0)
                ::close(fd);
        }
        // The server's file name is preferred, then the one from the URL, then "download".
        const std::string finalName = safeFileName(st.dispositionName);
        const std::filesystem::path target = folder / (finalName.empty() ? baseName : finalName);
        // Within one folder the rename is atomic and replaces an older file of that name, so the
        // final name does not show a half-written download.
        if (::rename(st.partial.c_str(), target.c_str()) != 0)
        {
            result.error = "rename " + target.string() + ": " + std::strerror(errno);
            return result;
        }
        result.file = target;
        result.ok = true;
        return result;
    }
}

} // namespace launcher_tasks
