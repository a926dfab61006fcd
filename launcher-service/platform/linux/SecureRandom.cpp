#include "launcher_tasks/platform/secure_random.h"

#include <openssl/rand.h>

namespace launcher_tasks::platform
{

bool secureRandomBytes(unsigned char* out, std::size_t size)
{
    return RAND_bytes(out, static_cast<int>(size)) == 1;
}

} // namespace launcher_tasks::platform
