/*
 * Checks that JSON texts are spelt exactly as the service's writer spells them, and that time
 * texts are valid. DumpedText is a state machine that takes one byte per call, so a text may
 * arrive in pieces; dumpedTextAt runs it over a text held in memory, and validTime looks inside a
 * text already known to be quoted.
 */
#include "launcher/registry/ServiceLayout.h"

#include "launcher/registry/Rfc3339.h"

namespace launcher::service_layout
{

namespace
{

int lowerHexValue(char d)
{
    return d >= '0' && d <= '9' ? d - '0' : d >= 'a' && d <= 'f' ? d - 'a' + 10 : -1;
}

} // namespace

// Needed before the checker is used for another text, since Done leaves it in the Body state. The
// UTF-8 range is not reset here because each lead byte sets it.
void DumpedText::reset()
{
    state_ = State::Open;
    hexLength_ = 0;
    more_ = 0;
}

// Returns More while the text is still open, Done on the closing quote and Bad at the first byte
// that breaks the spelling. After Bad, the state means nothing until reset.
DumpedText::Step DumpedText::feed(unsigned char c)
{
    switch (state_)
    {
    case State::Open:
        if (c != '"')
            return Step::Bad;
        state_ = State::Body;
        return Step::More;
    case State::Body:
        if (c == '"')
            return Step::Done;
        if (c < 0x20 || c == '<' || c == '>' || c == '&')
            return Step::Bad;
        if (c == '\\')
        {
            state_ = State::Escape;
            return Step::More;
        }
        if (c < 0x80)
            return Step::More;
        // Well-formed UTF-8 only: no overlong forms, surrogates or code
        // points past U+10FFFF.
        low_ = 0x80;
        high_ = 0xBF;
        if (c >= 0xC2 && c <= 0xDF)
            more_ = 1;
        else if (c == 0xE0)
            more_ = 2, low_ = 0xA0;
        else if (c == 0xED)
            more_ = 2, high_ = 0x9F;
        else if (c >= 0xE1 && c <= 0xEF)
            more_ = 2;
        else if (c == 0xF0)
            more_ = 3, low_ = 0x90;
        else if (c == 0xF4)
            more_ = 3, high_ = 0x8F;
        else if (c >= 0xF1 && c <= 0xF3)
            more_ = 3;
        else
            return Step::Bad;
        state_ = State::Utf8;
        return Step::More;
    case State::Utf8:
        if (c < low_ || c > high_)
            return Step::Bad;
        // The narrowed range applies only to the byte right after the lead; further ones may be 80
        // to BF.
        low_ = 0x80;
        high_ = 0xBF;
        if (--more_ == 0)
            state_ = State::Body;
        return Step::More;
    case State::Escape:
        if (c == '"' || c == '\\' || c == 'b' || c == 'f' || c == 'n' || c == 'r' || c == 't')
        {
            state_ = State::Body;
            return Step::More;
        }
        if (c != 'u')
            return Step::Bad;
        state_ = State::Hex;
        hexLength_ = 0;
        return Step::More;
    case State::Hex:
    {
        hex_[hexLength_++] = static_cast<char>(c);
        if (hexLength_ < 4)
            return Step::More;
        // Set before the digits are judged, so that an accepted escape continues in the body.
        state_ = State::Body;
        const std::string_view hex(hex_, 4);
        if (hex == "003c" || hex == "003e" || hex == "0026")
            return Step::More;
        // Any other escape is a control character without a short form,
        // in lower-case hex.
        const int low = lowerHexValue(hex_[3]);
        if (hex_[0] != '0' || hex_[1] != '0' || (hex_[2] != '0' && hex_[2] != '1') || low < 0)
            return Step::Bad;
        const int code = (hex_[2] - '0') * 16 + low;
        return code == 0x08 || code == 0x09 || code == 0x0a || code == 0x0c || code == 0x0d ? Step::Bad
                                                                                            : Step::More;
    }
    }
    return Step::Bad;
}

size_t dumpedTextAt(std::string_view text, size_t at)
{
    DumpedText check;
    for (size_t i = at; i < text.size(); ++i)
    {
        // Bytes that stand for themselves are passed over in bulk.
        if (check.inBody())
        {
            // Stops at the first byte that needs checking, which is then fed below.
            while (i < text.size() && literalByte(static_cast<unsigned char>(text[i])))
                ++i;
            if (i == text.size())
                return 0;
        }
        switch (check.feed(static_cast<unsigned char>(text[i])))
        {
        case DumpedText::Step::Bad:
            return 0;
        case DumpedText::Step::Done:
            return i + 1 - at;
        case DumpedText::Step::More:
            break;
        }
    }
    return 0;
}

bool validTime(std::string_view quoted)
{
    // The text must hold at least its two quotes, or the length would wrap.
    const std::string_view bare = quoted.substr(1, quoted.size() - 2);
    Instant when{};
    return bare.empty() || (bare.find('\\') == std::string_view::npos && parseRfc3339(bare, when));
}

} // namespace launcher::service_layout
