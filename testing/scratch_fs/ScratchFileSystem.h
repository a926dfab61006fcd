#pragma once
// A small file system of its own for a test, to see what writers do when the
// disk is full or read-only: a tmpfs mounted in a private mount namespace of
// the test process (so it vanishes with the process). Mounting needs root;
// elsewhere the test is skipped with SCRATCH_FS_OR_SKIP.

#include <cstddef>
#include <string>

class ScratchFileSystem
{
public:
    enum class Kind
    {
        Sized,              // a tmpfs of about the given bytes (whole pages)
        WithoutReservation, // a ramfs: no fallocate, no size limit, no fill
        FewInodes,          // a sized tmpfs with room for eight files and folders
    };
    explicit ScratchFileSystem(std::size_t bytes = 256 * 1024, Kind kind = Kind::Sized);
    ~ScratchFileSystem();

    ScratchFileSystem(const ScratchFileSystem&) = delete;
    ScratchFileSystem& operator=(const ScratchFileSystem&) = delete;

    bool mounted() const { return m_mounted; }
    // Why it is not mounted.
    const std::string& failure() const { return m_failure; }
    // The mount point; files of the test go below it.
    const std::string& path() const { return m_path; }

    // Takes the free space with a filler file until at most `leaveBytes`
    // (rounded down to a page) stay free; false when it cannot.
    bool fill(std::size_t leaveBytes = 0);
    // Removes the filler: the space is free again.
    void release();
    // Makes the file system read-only (true) or writable again (false).
    bool setReadOnly(bool readOnly);

    // Bytes of a whole file, or an empty string when it cannot be read.
    static std::string contents(const std::string& file);
    // Names in the mount point's folder `folder` (relative), sorted.
    std::string listing(const std::string& folder = std::string()) const;

private:
    std::string m_path;
    std::string m_failure;
    std::size_t m_bytes = 0;
    bool m_mounted = false;
};

#define SCRATCH_FS_OR_SKIP(fs)                                                                               \
    do                                                                                                       \
    {                                                                                                        \
        if (!(fs).mounted())                                                                                 \
            GTEST_SKIP() << "no scratch file system: " << (fs).failure();                                    \
    } while (false)
