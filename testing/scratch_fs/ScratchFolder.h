#pragma once
// A folder of its own for a test, on the ordinary file system, removed with
// everything below it at the end; and a way to run part of a test as an
// ordinary user, since root passes every permission check.

#include <functional>
#include <string>
#include <sys/types.h>

class ScratchFolder
{
public:
    ScratchFolder();
    ~ScratchFolder();

    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// Names in `folder` (any path), sorted and separated by spaces, without
// "." and ".." and without `leaveOut` when given.
std::string listingOf(const std::string& folder, const std::string& leaveOut = std::string());

// An uid and gid that own nothing on the machine.
constexpr uid_t kOrdinaryUid = 65534;
constexpr gid_t kOrdinaryGid = 65534;
// A group that the ordinary user belongs to as well.
constexpr gid_t kSharedGid = 4242;

// Whether the test may switch users: only root may.
bool canSwitchUsers();

// Runs `work` in a child process as kOrdinaryUid (primary group
// kOrdinaryGid, supplementary group kSharedGid) and returns the text it
// produced; "<child failed: ...>" when the child could not do so.
std::string runAsOrdinaryUser(const std::function<std::string()>& work);

// Whether the ordinary user can reach `folder`: a temporary folder of
// root's own (TMPDIR) may keep it out.
bool reachableByOrdinaryUser(const std::string& folder);

#define ORDINARY_USER_OR_SKIP()                                                                              \
    do                                                                                                       \
    {                                                                                                        \
        if (!canSwitchUsers())                                                                               \
            GTEST_SKIP() << "switching to an ordinary user needs root";                                      \
    } while (false)
