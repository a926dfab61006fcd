/*
 * Fills a buffer from OpenSSL's random generator; only a return of 1 counts as success, because
 * failures come back as 0 or -1.
 */
#include "launcher_platform/SecureRandom.h"

#include <openssl/rand.h>

namespace launcher::platform
{

bool secureRandomBytes(unsigned char* out, std::size_t size)
{
    return RAND_bytes(out, static_cast<int>(size)) == 1;
}

} // namespace launcher::platform
