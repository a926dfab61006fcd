/*
 * Checks a feature id byte by byte before it serves as a folder name. The first broken rule sets
 * the reason; on success error is left untouched.
 */
#include "launcher/registry/FeatureId.h"

namespace launcher
{

bool isPlainFolderName(std::string_view id, std::string* error)
{
    auto fail = [&](const char* why)
    {
        if (error)
            *error = "invalid feature id \"" + std::string(id) + "\": " + why;
        return false;
    };
    if (id.empty())
        return fail("empty");
    if (id == "." || id == "..")
        return fail("not a folder name");
    if (id.size() > 255)
        return fail("too long");
    for (char c : id)
    {
        // Where char is signed, UTF-8 bytes from 0x80 up would be negative and count as control
        // characters.
        unsigned char u = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || c == ':')
            return fail("contains a path separator");
        if (u < 0x20 || u == 0x7f)
            return fail("contains a control character");
    }
    return true;
}

} // namespace launcher
