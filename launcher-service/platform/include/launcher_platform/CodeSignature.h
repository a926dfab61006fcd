#pragma once
// Code signatures of downloaded installers: a detached signature over the
// file's bytes, checked against the public keys of a trust folder.
#include <filesystem>
#include <string>

namespace launcher::platform
{

class CodeSignatureVerifier
{
public:
    // The folder holds PEM public keys ("*.pem"); Ed25519, RSA and EC keys are
    // taken (RSA and EC signatures are over SHA-256).
    explicit CodeSignatureVerifier(std::filesystem::path trustFolder);

    // Checks the whole file opened as fd against the signature
    // bytes. False with the reason when no trusted key accepts it.
    bool verify(int fd, const std::string& signature, std::string* reason) const;

private:
    std::filesystem::path trustFolder_;
};

} // namespace launcher::platform
