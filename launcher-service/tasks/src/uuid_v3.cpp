/*
 * Makes and checks UUID text: uuidV3Dns hashes a name with MD5 in the DNS namespace, so equal
 * names give equal UUIDs, and isCanonicalUuid accepts only 36 characters with lower-case hex
 * digits.
 */
#include "launcher_tasks/uuid_v3.h"

#include <uuid/uuid.h>

namespace launcher_tasks
{

std::string uuidV3Dns(const std::string& name)
{
    uuid_t out;
    uuid_generate_md5(out, *uuid_get_template("dns"), name.data(), name.size());
    // 36 characters plus the terminating null.
    char text[37];
    uuid_unparse_lower(out, text);
    return text;
}

bool isCanonicalUuid(const std::string& text)
{
    if (text.size() != 36)
        return false;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        if (i == 8 || i == 13 || i == 18 || i == 23)
        {
            if (c != '-')
                return false;
        }
        else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
        {
            return false;
        }
    }
    return true;
}

} // namespace launcher_tasks
