#pragma once
// PKCE (proof key for code exchange) values for the sign-on, challenge method S256.
#include <cstdint>
#include <string>
#include <vector>

namespace launcher_tasks
{

struct PkcePair
{
    std::string verifier;  // base64url of 32 random bytes, no padding (43 characters)
    std::string challenge; // base64url of SHA-256(verifier), no padding
};

std::string base64UrlNoPadding(const unsigned char* data, std::size_t size);

// Builds the pair from the given random bytes (32 of them for a sign-on).
PkcePair pkceFromBytes(const std::vector<std::uint8_t>& randomBytes);

// Draws 32 bytes from the secure random source; false when it fails.
bool makePkcePair(PkcePair& out);

// Random text for the sign-on's state parameter (base64url of 16 bytes).
bool makeStateToken(std::string& out);

} // namespace launcher_tasks
