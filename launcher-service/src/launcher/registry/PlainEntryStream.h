#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>

namespace launcher
{

// The entries of a state file in the service's layout, turned into the
// history reply's compact entries a piece at a time. The layout, the
// spelling of the texts and the times are checked as the bytes pass, so an
// entry of any length costs one read buffer, and a file changed since it
// was counted fails the rest instead of sending other bytes.
class PlainEntryStream
{
public:
    // Reads fd (not owned) with pread: count entries from offset first,
    // none past end.
    PlainEntryStream(int fd, off_t first, off_t end, size_t count);

    // Appends about max bytes of the reply at most; true with nothing
    // appended after the last entry. False when the file is not as counted:
    // a read error, a cut, or another layout.
    bool read(std::string& out, size_t max);

private:
    // A JSON text as the service's writer spells a valid one, quotes
    // included, fed a byte at a time.
    class Text
    {
    public:
        enum class Step
        {
            More,
            Done,
            Bad,
        };
        void reset();
        Step feed(unsigned char c);
        // In the body of the text, where bytes that need no check may be
        // taken in bulk.
        bool inBody() const { return state_ == State::Body; }

    private:
        enum class State
        {
            Open,
            Body,
            Escape,
            Hex,
            Utf8,
        };
        State state_ = State::Open;
        char hex_[4] = {};
        int hexLength_ = 0;
        int more_ = 0;
        unsigned char low_ = 0x80;
        unsigned char high_ = 0xBF;
    };

    // What comes next in the file.
    enum class Part
    {
        Between,
        EntryStart,
        State,
        TimeKey,
        Time,
        PayloadKey,
        Payload,
        EntryEnd,
    };

    bool fill();
    void enter(Part part, std::string& out);
    // Takes bytes of a text part; false when it is not as written.
    bool takeText(std::string& out, size_t room);
    bool timeIsValid() const;

    int fd_;
    off_t next_;
    off_t end_;
    size_t left_;
    std::string buffer_;
    size_t at_ = 0;
    Part part_ = Part::EntryStart;
    bool entered_ = false;
    size_t literalAt_ = 0;
    Text text_;
    std::string time_; // the time text, short when valid
};

} // namespace launcher
