#pragma once
// Keys and certificates made at test time: a CA, a server certificate for the
// loopback names, and an Ed25519 key that signs test installers.
#include <filesystem>
#include <string>

namespace launcher_tasks::test_support
{

struct TestPki
{
    std::filesystem::path caCert;     // PEM
    std::filesystem::path serverCert; // PEM, signed by the CA
    std::filesystem::path serverKey;  // PEM
};

// Writes the files into folder; names: localhost, artifacts.localhost, 127.0.0.1.
TestPki makeTestPki(const std::filesystem::path& folder);

class SigningKey
{
public:
    SigningKey();
    ~SigningKey();
    SigningKey(const SigningKey&) = delete;
    SigningKey& operator=(const SigningKey&) = delete;

    // Writes the public key as "<name>.pem" into the trust folder.
    void writePublicKey(const std::filesystem::path& trustFolder, const std::string& name) const;
    std::string sign(const std::string& data) const;

private:
    void* key_;
};

} // namespace launcher_tasks::test_support
