#pragma once
// One file's times held still, as on a file system whose clock has not
// ticked since: while a StillFileClock lives, fstat gives the file the
// modification and change times it had when the clock was made, whatever is
// written to it meanwhile. The test program is linked with fstat wrapped
// (see CMakeLists.txt), so the service's own calls see the same times.

#include <filesystem>

namespace launcher::test
{

class StillFileClock
{
public:
    explicit StillFileClock(const std::filesystem::path& file);
    ~StillFileClock();

    StillFileClock(const StillFileClock&) = delete;
    StillFileClock& operator=(const StillFileClock&) = delete;

    // Whether the file was found and its times are held.
    bool holding() const { return holding_; }

private:
    bool holding_ = false;
};

} // namespace launcher::test
