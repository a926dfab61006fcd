/*
 * Makes the random values an OAuth sign-on with PKCE needs: a verifier with its SHA-256 challenge,
 * and a state token. Both generators draw secure random bytes, return false without touching out
 * if that fails, and encode through base64UrlNoPadding.
 */
#include "launcher_tasks/pkce.h"

#include "launcher_platform/SecureRandom.h"

#include <openssl/evp.h>
#include <openssl/sha.h>

namespace launcher_tasks
{

std::string base64UrlNoPadding(const unsigned char* data, std::size_t size)
{
    static const char table[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    out.reserve((size * 4 + 2) / 3);
    std::size_t i = 0;
    for (; i + 3 <= size; i += 3)
    {
        const unsigned v = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
        out += table[(v >> 18) & 63];
        out += table[(v >> 12) & 63];
        out += table[(v >> 6) & 63];
        out += table[v & 63];
    }
    // One leftover byte gives two characters and two give three, with no '=' added: 0x4D becomes
    // "TQ", and 0x4D 0x61 becomes "TWE".
    if (size - i == 1)
    {
        const unsigned v = data[i] << 16;
        out += table[(v >> 18) & 63];
        out += table[(v >> 12) & 63];
    }
    else if (size - i == 2)
    {
        const unsigned v = (data[i] << 16) | (data[i + 1] << 8);
        out += table[(v >> 18) & 63];
        out += table[(v >> 12) & 63];
        out += table[(v >> 6) & 63];
    }
    return out;
}

PkcePair pkceFromBytes(const std::vector<std::uint8_t>& randomBytes)
{
    PkcePair pair;
    pair.verifier = base64UrlNoPadding(randomBytes.data(), randomBytes.size());
    unsigned char digest[SHA256_DIGEST_LENGTH];
    unsigned int length = 0;
    // The hash covers the verifier's text, not the random bytes, because the server hashes the
    // string it is later sent.
    EVP_Digest(pair.verifier.data(), pair.verifier.size(), digest, &length, EVP_sha256(), nullptr);
    pair.challenge = base64UrlNoPadding(digest, length);
    return pair;
}

bool makePkcePair(PkcePair& out)
{
    // 32 bytes encode to 43 characters, the shortest verifier PKCE allows.
    std::vector<std::uint8_t> bytes(32);
    if (!launcher::platform::secureRandomBytes(bytes.data(), bytes.size()))
        return false;
    out = pkceFromBytes(bytes);
    return true;
}

bool makeStateToken(std::string& out)
{
    unsigned char bytes[16];
    if (!launcher::platform::secureRandomBytes(bytes, sizeof bytes))
        return false;
    out = base64UrlNoPadding(bytes, sizeof bytes);
    return true;
}

} // namespace launcher_tasks
