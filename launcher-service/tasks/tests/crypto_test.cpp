/*
 * Tests the PKCE pairs, the installation UUID and the check of installer signatures. The first two
 * are compared with fixed inputs and known results, so a change in encoding or name format shows
 * up at once. The signature tests use keys made for the run and a temporary folder, which the
 * fixture creates before each test and removes after it.
 */
#include "launcher_platform/CodeSignature.h"
#include "launcher_tasks/consent.h"
#include "launcher_tasks/pkce.h"
#include "launcher_tasks/uuid_v3.h"
#include "support/test_pki.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace launcher_tasks;

TEST(Pkce, MatchesTheRfc7636Vector)
{
    // Fixed bytes take the place of random ones, which makes verifier and challenge predictable.
    const std::vector<std::uint8_t> bytes = {116, 24,  223, 180, 151, 153, 224, 37,  79,  250, 96,
                                             125, 216, 173, 187, 186, 22,  212, 37,  77,  105, 214,
                                             191, 240, 91,  88,  5,   88,  83,  132, 141, 121};
    const PkcePair pair = pkceFromBytes(bytes);
    EXPECT_EQ(pair.verifier, "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk");
    EXPECT_EQ(pair.challenge, "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

TEST(Pkce, FreshPairsAreRandomAndUnpadded)
{
    PkcePair a, b;
    ASSERT_TRUE(makePkcePair(a));
    ASSERT_TRUE(makePkcePair(b));
    // 32 bytes are 256 bits; at 6 bits a character that takes 43 characters once the padding is
    // left off.
    EXPECT_EQ(a.verifier.size(), 43u);
    EXPECT_EQ(a.challenge.size(), 43u);
    EXPECT_NE(a.verifier, b.verifier);
    EXPECT_EQ(a.verifier.find_first_of("+/="), std::string::npos);
    EXPECT_EQ(pkceFromBytes({}).verifier, "");
    // The bits of fb ff split into 62, 63 and 60, which gives "-", "_" and "8". This covers both
    // characters in which the URL alphabet differs from plain base64, and the dropped "=".
    EXPECT_EQ(base64UrlNoPadding(reinterpret_cast<const unsigned char*>("\xfb\xff"), 2), "-_8");
}

TEST(InstallationUuid, IsVersion3OfAccountAndUtcTime)
{
    EXPECT_EQ(uuidV3Dns("admin20240305130709.042000"), "8d459eb3-8351-302c-9f15-9ebb3167618b");
    // The 42000 microseconds check that the fraction is padded to six digits, ".042000".
    const auto t = std::chrono::system_clock::time_point(std::chrono::seconds(1709644029)) +
                   std::chrono::microseconds(42000);
    // An empty account name falls back to "admin".
    EXPECT_EQ(uuidName("", t), "admin20240305130709.042000");
    EXPECT_EQ(uuidName("someone@corp", t), "someone@corp20240305130709.042000");
    EXPECT_NE(uuidV3Dns(uuidName("a", t)), uuidV3Dns(uuidName("a", t + std::chrono::seconds(1))));
    EXPECT_TRUE(isCanonicalUuid("8d459eb3-8351-302c-9f15-9ebb3167618b"));
    // The refused forms are empty text, upper-case digits, a valid UUID with a further line behind
    // it, and a wrong character where the first hyphen belongs.
    for (const char* bad :
         {"", "8D459EB3-8351-302C-9F15-9EBB3167618B", "8d459eb3-8351-302c-9f15-9ebb3167618b\nX: y",
          "8d459eb3x8351-302c-9f15-9ebb3167618b"})
        EXPECT_FALSE(isCanonicalUuid(bad)) << bad;
}

// Holds one key pair whose public half lies in the trust folder, and runs the verifier on files
// written for each call.
class Signatures : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process ID keeps test processes running at the same time apart; removing the folder
        // first clears what an earlier run with the same ID may have left.
        dir_ = fs::temp_directory_path() / ("sig-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        trusted_.writePublicKey(dir_ / "trust", "suite");
    }
    void TearDown() override { fs::remove_all(dir_); }

    bool verify(const std::string& content, const std::string& signature, std::string& reason,
                const fs::path& trust = {})
    {
        const fs::path file = dir_ / "installer";
        // The temporary stream closes at the end of this statement, so the content is written out
        // before the file is opened for reading.
        std::ofstream(file, std::ios::binary) << content;
        const int fd = ::open(file.c_str(), O_RDONLY);
        // The verifier gets the open descriptor, not the path, and an empty trust argument selects
        // the fixture's own folder.
        const bool ok = launcher::platform::CodeSignatureVerifier(trust.empty() ? dir_ / "trust" : trust)
                            .verify(fd, signature, &reason);
        ::close(fd);
        return ok;
    }

    fs::path dir_;
    test_support::SigningKey trusted_;
};

TEST_F(Signatures, OnlyAnIntactFileSignedByATrustedKeyPasses)
{
    const std::string installer = "#!/bin/sh\nexit 0\n";
    test_support::SigningKey stranger;
    std::string reason;
    EXPECT_TRUE(verify(installer, trusted_.sign(installer), reason)) << reason;
    // An empty file with a matching signature passes too: having no content is not a reason to
    // refuse.
    EXPECT_TRUE(verify("", trusted_.sign(""), reason)) << reason;

    struct Case
    {
        const char* name;
        std::string content, signature;
    };
    // Each case departs from the accepted one in a single respect, either the content or the
    // signature, so a failure points to its cause.
    const Case refused[] = {
        {"tampered", installer + "rm -rf ~\n", trusted_.sign(installer)},
        {"unsigned", installer, ""},
        {"foreign key", installer, stranger.sign(installer)},
        {"garbage signature", installer, std::string(64, 'x')},
    };
    for (const Case& c : refused)
    {
        // Cleared so that a non-empty reason below comes from this call and not from the case
        // before.
        reason.clear();
        EXPECT_FALSE(verify(c.content, c.signature, reason)) << c.name;
        EXPECT_FALSE(reason.empty()) << c.name;
    }
    // Without any trusted key nothing passes.
    fs::create_directories(dir_ / "empty");
    // The signature itself is good here; a folder without keys and one that does not exist must
    // both lead to refusal.
    EXPECT_FALSE(verify(installer, trusted_.sign(installer), reason, dir_ / "empty"));
    EXPECT_FALSE(verify(installer, trusted_.sign(installer), reason, dir_ / "missing"));
}
