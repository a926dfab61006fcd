#pragma once

#include <string_view>

namespace launcher
{

// The service's layout: the one in which the service itself writes a state
// file's entries (files written by hand or by other programs may be in any
// other layout that decodes to the same history), and the
// compact form in which a history reply lists them. The reader that counts
// a history (ServiceLayoutFile) and the stream that sends it (ServiceLayoutEntryStream)
// check the same bytes by these.
namespace service_layout
{
constexpr std::string_view kEntryStart = "  {\n   \"state\": ";
constexpr std::string_view kEntryTime = ",\n   \"Timestamp\": ";
constexpr std::string_view kEntryPayload = ",\n   \"payload\": ";
// JSON text holds no raw line feed, so this ends an entry and nothing else.
constexpr std::string_view kEntryEnd = "\n  }";
constexpr std::string_view kBetween = ",\n";

constexpr std::string_view kCompactBetween = ",";
constexpr std::string_view kCompactState = "{\"state\":";
constexpr std::string_view kCompactTime = ",\"Timestamp\":";
constexpr std::string_view kCompactPayload = ",\"payload\":";
constexpr std::string_view kCompactEnd = "}";

// A byte of a text's body that stands for itself and needs no check.
constexpr bool literalByte(unsigned char c)
{
    return c >= 0x20 && c < 0x80 && c != '"' && c != '\\' && c != '<' && c != '>' && c != '&';
}

// A JSON text as the service's writer spells a valid one, quotes included,
// fed a byte at a time.
class DumpedText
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
    // In the body of the text, where bytes that need no check may be taken
    // in bulk.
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

// Length of the JSON text at text[at], quotes included, when it is spelt as
// DumpedText checks; 0 for any other spelling or a text cut by the end.
size_t dumpedTextAt(std::string_view text, size_t at);

// Whether a time text (quotes included) is as the service writes one: empty,
// or an RFC 3339 time without escapes.
bool validTime(std::string_view quoted);
} // namespace service_layout

} // namespace launcher
