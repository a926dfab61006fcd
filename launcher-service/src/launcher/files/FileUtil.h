#pragma once

#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace launcher
{

// True when the path can be examined, exists and is not a folder.
bool fileExists(const std::filesystem::path& path);

// Size of an existing file; -1 with the error text otherwise.
std::int64_t getFileSize(const std::filesystem::path& path, std::string* error = nullptr);

// Opens a regular file without waiting: a FIFO or device is refused (error
// "<path> is not a regular file", errno EINVAL) instead of blocking the
// caller. Returns the descriptor (close-on-exec, O_NONBLOCK kept, which a
// regular file ignores) with its size, or -1 with the error text.
int openRegularFile(const std::filesystem::path& path, std::string* error = nullptr, off_t* size = nullptr,
                    int flags = O_RDONLY);

// Reads a whole regular file. Returns false with the error text when it cannot be read.
bool readWholeFile(const std::filesystem::path& path, std::string& content, std::string* error = nullptr);

// Replaces a file atomically: the text goes to a temporary file beside it,
// is flushed to disk and renamed over the target, so a reader or a crash sees
// the old or the new content, never a mix. The file gets the given mode.
bool writeFileAtomic(const std::filesystem::path& path, const std::string& content,
                     std::string* error = nullptr, unsigned mode = 0600);

// The same with the content written by write on the temporary file's
// descriptor; write returns false (errno set) when it cannot write it all.
bool writeFileAtomicWith(const std::filesystem::path& path, const std::function<bool(int fd)>& write,
                         std::string* error = nullptr, unsigned mode = 0600);

// Writes all of content to fd; false with errno set otherwise.
bool writeAll(int fd, std::string_view content);

// Creates a file that must not exist yet with the given content, atomically:
// two processes racing to create it leave exactly one complete file.
// Returns false with errExists set when the file was already there.
bool createFileExclusiveAtomic(const std::filesystem::path& path, const std::string& content, bool& errExists,
                               std::string* error = nullptr, unsigned mode = 0600);

// Creates one folder level (parents must exist) with an owner-only mode.
bool makeFolder(const std::filesystem::path& path, std::string* error = nullptr, unsigned mode = 0700);

// Creates a folder and its missing parents, each with an owner-only mode.
bool makeFolders(const std::filesystem::path& path, std::string* error = nullptr, unsigned mode = 0700);

// The text of errno for messages.
std::string errnoText(int err);

} // namespace launcher
