/*
 * Decides whether a file was signed by one of the keys in a folder. verify() rejects an empty
 * signature, loads the keys, maps the file and tries the keys in turn until one accepts; each
 * failure on the way returns false with its reason. The keys are read again on each call, so a
 * change to the folder takes effect without a new verifier. The mapping and the OpenSSL objects
 * are released by their owners on each return path.
 */
#include "launcher_platform/CodeSignature.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace launcher::platform
{
namespace
{

using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using MdCtxPtr = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

// A missing folder gives an empty list through ec, and a file that cannot be opened or parsed is
// skipped, so one bad file does not disable the others. One key is read per file.
std::vector<KeyPtr> loadTrustedKeys(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.is_regular_file() && entry.path().extension() == ".pem")
            files.push_back(entry.path());
    // Directory order is unspecified; sorting makes the keys be tried in the same order each time.
    std::sort(files.begin(), files.end());
    std::vector<KeyPtr> keys;
    for (const auto& file : files)
    {
        FILE* f = std::fopen(file.c_str(), "rb");
        if (!f)
            continue;
        EVP_PKEY* key = PEM_read_PUBKEY(f, nullptr, nullptr, nullptr);
        std::fclose(f);
        if (key)
            keys.emplace_back(key, &EVP_PKEY_free);
    }
    return keys;
}

// The file's bytes, mapped read-only so that large installers are not copied.
class MappedFile
{
public:
    bool map(int fd, std::string* reason)
    {
        struct stat st
        {
        };
        if (::fstat(fd, &st) != 0)
        {
            if (reason)
                *reason = std::string("stat: ") + std::strerror(errno);
            return false;
        }
        size_ = static_cast<size_t>(st.st_size);
        // mmap() refuses a length of zero, so an empty file succeeds without a mapping and data_
        // stays null.
        if (size_ == 0)
            return true;
        // Mapping from offset 0 covers the whole file wherever the read position of fd stands, and
        // does not move it.
        void* p = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
        if (p == MAP_FAILED)
        {
            if (reason)
                *reason = std::string("map: ") + std::strerror(errno);
            size_ = 0;
            return false;
        }
        data_ = static_cast<const unsigned char*>(p);
        return true;
    }
    ~MappedFile()
    {
        if (data_)
            ::munmap(const_cast<unsigned char*>(data_), size_);
    }
    // Gives OpenSSL a valid pointer even for an empty file, where the size is 0.
    const unsigned char* data() const { return data_ ? data_ : reinterpret_cast<const unsigned char*>(""); }
    size_t size() const { return size_; }

private:
    const unsigned char* data_ = nullptr;
    size_t size_ = 0;
};

bool keyAccepts(EVP_PKEY* key, const MappedFile& data, const std::string& signature)
{
    MdCtxPtr ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!ctx)
        return false;
    const int type = EVP_PKEY_get_base_id(key);
    // Ed25519 and Ed448 hash internally and take no digest.
    const EVP_MD* md = (type == EVP_PKEY_ED25519 || type == EVP_PKEY_ED448) ? nullptr : EVP_sha256();
    if (EVP_DigestVerifyInit(ctx.get(), nullptr, md, nullptr, key) != 1)
        return false;
    // Ed25519 needs the whole message in one call, which is why the file is mapped as one block.
    // The result must be compared with 1: 0 means a mismatch, and errors can be negative, which
    // would otherwise count as true.
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                            signature.size(), data.data(), data.size()) == 1;
}

} // namespace

CodeSignatureVerifier::CodeSignatureVerifier(std::filesystem::path trustFolder)
    : trustFolder_(std::move(trustFolder))
{
}

bool CodeSignatureVerifier::verify(int fd, const std::string& signature, std::string* reason) const
{
    if (signature.empty())
    {
        if (reason)
            *reason = "the file carries no signature";
        return false;
    }
    const auto keys = loadTrustedKeys(trustFolder_);
    if (keys.empty())
    {
        if (reason)
            *reason = "no trusted signing key in " + trustFolder_.string();
        return false;
    }
    MappedFile data;
    if (!data.map(fd, reason))
        return false;
    // One accepting key is enough: with a.pem and b.pem and a signature made by b, the first is
    // rejected and the second returns true.
    for (const auto& key : keys)
        if (keyAccepts(key.get(), data, signature))
            return true;
    if (reason)
        *reason = "the signature is not valid or not made by a trusted key";
    return false;
}

} // namespace launcher::platform
