/*
 * Makes the keys and certificates of a test run with OpenSSL. makeTestPki creates a self-signed
 * CA, has it sign a server certificate and writes both and the server's key as PEM files, which
 * the HTTPS server and the client under test then load. SigningKey is separate from them: it holds
 * an Ed25519 pair in memory, hands out the public half as a file and signs data with the private
 * half.
 */
#include "test_pki.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <stdexcept>

namespace launcher_tasks::test_support
{
namespace
{

// Each call makes a new P-256 pair, which the caller must free.
EVP_PKEY* ecKey()
{
    return EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
}

void addExtension(X509* cert, X509* issuer, int nid, const char* value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The context names issuer and subject for extension values that refer to them. For a
    // self-signed certificate both are the same object.
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext)
        throw std::runtime_error("extension");
    // X509_add_ext stores a copy, so the extension made here still has to be freed. The -1 appends
    // it after those already present.
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// Without an issuer the result is a self-signed CA, with one a server certificate. issuer and
// issuerKey therefore go together: both null or both set. The caller owns the certificate.
X509* makeCert(EVP_PKEY* key, const char* commonName, X509* issuer, EVP_PKEY* issuerKey, long serial)
{
    X509* cert = X509_new();
    // Versions count from zero, so 2 means X.509 v3, the version that allows extensions.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
    // Valid from an hour ago to a day from now. The start in the past keeps a small clock
    // difference from making a new certificate not valid yet.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName),
                               -1, -1, 0);
    // The subject must be complete by now, since a self-signed certificate takes its issuer name
    // from it.
    X509_set_issuer_name(cert, issuer ? X509_get_subject_name(issuer) : name);
    if (!issuer)
    {
        addExtension(cert, cert, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(cert, cert, NID_key_usage, "critical,keyCertSign,cRLSign");
    }
    else
    {
        // TLS clients check the host against these names, so a host name used by a test must be
        // listed here.
        addExtension(cert, issuer, NID_subject_alt_name,
                     "DNS:localhost,DNS:artifacts.localhost,IP:127.0.0.1");
        addExtension(cert, issuer, NID_ext_key_usage, "serverAuth");
    }
    // Signing comes last because the signature covers all the fields above. A change after it
    // would make the certificate invalid.
    X509_sign(cert, issuerKey ? issuerKey : key, EVP_sha256());
    return cert;
}

void writeCert(const std::filesystem::path& file, X509* cert)
{
    FILE* f = std::fopen(file.c_str(), "wb");
    PEM_write_X509(f, cert);
    std::fclose(f);
}

} // namespace

// The CA must exist before the server certificate, which takes its issuer name and signature from
// it. The CA's private key is not written out, so nothing more can be signed by this CA once the
// function returns.
TestPki makeTestPki(const std::filesystem::path& folder)
{
    std::filesystem::create_directories(folder);
    EVP_PKEY* caKey = ecKey();
    X509* ca = makeCert(caKey, "Test CA", nullptr, nullptr, 1);
    EVP_PKEY* serverKey = ecKey();
    X509* server = makeCert(serverKey, "localhost", ca, caKey, 2);
    TestPki pki{folder / "ca.pem", folder / "server.pem", folder / "server-key.pem"};
    writeCert(pki.caCert, ca);
    writeCert(pki.serverCert, server);
    FILE* f = std::fopen(pki.serverKey.c_str(), "wb");
    // No cipher is given, so the key is stored unencrypted and the server can load it without a
    // passphrase.
    PEM_write_PrivateKey(f, serverKey, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(f);
    X509_free(ca);
    X509_free(server);
    EVP_PKEY_free(caKey);
    EVP_PKEY_free(serverKey);
    return pki;
}

SigningKey::SigningKey() : key_(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519")) {}

SigningKey::~SigningKey()
{
    EVP_PKEY_free(static_cast<EVP_PKEY*>(key_));
}

void SigningKey::writePublicKey(const std::filesystem::path& trustFolder, const std::string& name) const
{
    std::filesystem::create_directories(trustFolder);
    FILE* f = std::fopen((trustFolder / (name + ".pem")).c_str(), "wb");
    PEM_write_PUBKEY(f, static_cast<EVP_PKEY*>(key_));
    std::fclose(f);
}

std::string SigningKey::sign(const std::string& data) const
{
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    // Ed25519 does its own hashing, so the digest must stay null, and the data is signed in one
    // call rather than in pieces.
    EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, static_cast<EVP_PKEY*>(key_));
    size_t length = 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    // The first call, without a buffer, only asks for the length, which is 64 bytes for Ed25519.
    // The second fills the string with raw bytes, not text.
    EVP_DigestSign(ctx, nullptr, &length, bytes, data.size());
    std::string signature(length, '\0');
    EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(signature.data()), &length, bytes, data.size());
    EVP_MD_CTX_free(ctx);
    signature.resize(length);
    return signature;
}

} // namespace launcher_tasks::test_support
