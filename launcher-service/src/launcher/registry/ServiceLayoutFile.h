#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace launcher
{

// A state file read in exactly the layout the service writes (the service's
// layout: see ServiceLayout.h), one entry at a
// time from a descriptor, so that a long history is never held whole: at
// most one entry and a read buffer. Its texts must be spelt as the service's
// JSON writer spells valid text and its times must be valid, so that an
// entry's bytes are those a reply carries. Any other file is in another
// layout and is left to the general reader.
class ServiceLayoutFile
{
public:
    struct Entry
    {
        // The JSON texts, quotes included, as they stand in the file; valid
        // until the next call.
        std::string_view state;
        std::string_view time;
        std::string_view payload;
        off_t begin = 0; // offset of the entry's first byte
        off_t end = 0;   // offset after its closing brace

        // The entry as a reply lists it, compact.
        size_t compactSize() const;
    };
    enum class Step
    {
        Entry,       // an entry (from next) or entries follow (from readHead)
        End,         // the history ends here
        OtherLayout, // any other layout, spelling or time, or a cut file
        ReadError,
    };

    // An entry longer than this is not looked for to its end.
    static constexpr size_t kMaxEntryBytes = size_t{8} << 20;

    // Reads fd (not owned) up to limit, with pread: the descriptor's offset
    // is left alone.
    ServiceLayoutFile(int fd, off_t limit);

    // The head up to the first entry: Entry when entries follow, End for an
    // empty history that ends the file.
    Step readHead();
    // Offset of the first entry, known after readHead.
    off_t firstEntry() const { return firstEntry_; }

    // The next entry; End after the last one when the closing ends the file.
    Step next(Entry& entry);

    // A whole-file check, holding one entry at a time.
    struct Scan
    {
        Step step = Step::OtherLayout; // End when the file is in the service's layout
        off_t first = 0;               // the first entry
        off_t end = 0;                 // after the last entry
        off_t last = 0;                // the last entry
        size_t count = 0;
        std::uint64_t replyBytes = 0; // compact entries and their commas
    };
    static Scan scan(int fd, off_t size);

private:
    // Has the buffer hold the file up to offset until (or to the limit);
    // false on a read error.
    bool fill(off_t until);
    // The bytes from offset at on, as far as the buffer holds them.
    std::string_view from(off_t at) const;
    bool take(std::string_view part);
    Step separator();

    int fd_;
    off_t limit_;
    std::string buffer_;
    off_t bufferAt_ = 0; // file offset of buffer_[0]
    off_t at_ = 0;
    off_t firstEntry_ = 0;
    bool afterEntry_ = false;
};

} // namespace launcher
