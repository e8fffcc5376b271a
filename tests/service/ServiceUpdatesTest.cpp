/*
 * Checks the update service with releases published through the program's own release commands.
 * SetUp makes a signing key, keeps the printed public key and adds four fake installer files: a
 * stable 1.1.0, a beta 1.2.0-beta.1, a critical 1.0.9 that corrects 1.1.0, and a Linux package of
 * 1.1.0. The test walks a table of update checks. For one offer it then verifies the manifest
 * against the file, the Ed25519 signature against the public key, and the download itself.
 */
#include "ServiceTestFixture.h"

#include "service/Crypto.h"
#include "service/Totp.h"

#include <sodium.h>

#include <ctime>
#include <fstream>

namespace vmp::service::test {
namespace {

// Three releases of three kinds: a stable upgrade, a beta, and a correction
// release that may replace the broken 1.1.0.
class ServiceUpdatesTest : public ServiceTest {
  protected:
    void SetUp() override {
        ServiceTest::SetUp();
        // withStore is false because keygen only writes a key file and needs no store; the first
        // line of its output is kept as the base64 public key.
        const auto keygen = service().command({"release", "keygen", folder_.file("release.key")}, {}, false);
        ASSERT_EQ(keygen.exitCode, 0) << keygen.errors;
        publicKey_ = keygen.output.substr(0, keygen.output.find('\n'));
        addRelease("VelmoraPro-Setup-1.1.0.exe",
                   {"--version", "1.1.0", "--channel", "stable", "--notes", "Neu: Hall"});
        addRelease("VelmoraPro-Setup-1.2.0-beta.1.exe", {"--version", "1.2.0-beta.1", "--channel", "beta"});
        addRelease("VelmoraPro-Setup-1.0.9.exe",
                   {"--version", "1.0.9", "--channel", "stable", "--rollback-from", "1.1.0", "--critical"});
        // The same version for Linux, as a package.
        addRelease("velmora-pro_1.1.0_amd64.deb", {"--version", "1.1.0", "--channel", "stable"});
    }

    void addRelease(const std::string& name, std::vector<std::string> options) {
        // Each file holds a prefix with its own name plus 70000 bytes of 0x01, so no two files
        // have the same content.
        std::ofstream(folder_.file(name), std::ios::binary)
            << "MZ installer " << name << std::string(70000, '\x01');
        std::vector<std::string> words = {"release", "add", folder_.file(name), "--signing-key",
                                          folder_.file("release.key")};
        words.insert(words.end(), options.begin(), options.end());
        const auto added = service().command(words);
        ASSERT_EQ(added.exitCode, 0) << added.errors;
    }

    std::string installer(const std::string& name) const { return readTextFile(folder_.file(name)); }

    TempFolder folder_;
    std::string publicKey_;
};

TEST_P(ServiceUpdatesTest, CheckOffersTheNewestAllowedReleaseSignedAndDownloadable) {
    // Bob's second factor is a TOTP code computed from his secret for the current time; alice
    // signs in with her password only.
    const std::string bob = signIn(kBob, kBobPassword, *totpCode(kBobTotp, std::time(nullptr)));
    const std::string alice = signIn(kAlice, kAlicePassword);
    struct Case {
        const char* label;
        const char* query;
        std::string token;
        const char* offered;  // empty: no update
        const char* kind;
    };
    // The table encodes these rules. Betas go only to a signed-in beta tester; everyone else
    // asking for beta gets stable 1.1.0. Stable 1.1.0 is offered the rollback 1.0.9. 1.2.0 is not
    // offered its own earlier beta. The Linux platform sees only the .deb, which has no correction
    // release.
    const std::vector<Case> cases = {
        {"upgrade", "version=1.0.0&device=d1&channel=stable", "", "1.1.0", "upgrade"},
        {"beta asked without sign-in", "version=1.0.0&device=d1&channel=beta", "", "1.1.0", "upgrade"},
        {"beta asked by a non-tester", "version=1.1.0-rc.1&device=d1&channel=beta", alice, "1.1.0",
         "upgrade"},
        {"beta for a tester", "version=1.1.0&device=d1&channel=beta", bob, "1.2.0-beta.1", "upgrade"},
        {"correction of a listed version", "version=1.1.0&device=d1&channel=stable", "", "1.0.9", "rollback"},
        {"nothing newer", "version=1.1.1&device=d1&channel=stable", "", "", ""},
        {"final release after its beta", "version=1.2.0&device=d1&channel=beta", bob, "", ""},
        {"a Linux program", "version=1.0.0&device=d1&channel=stable&platform=linux", "", "1.1.0", "upgrade"},
        {"no Linux correction release", "version=1.1.0&device=d1&channel=stable&platform=linux", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const Answer answer =
            service().request("GET", std::string("/api/v1/updates/check?") + c.query, std::string(), c.token);
        ASSERT_EQ(answer.status, 200) << answer.body;
        // An empty offered string means update must be false, and nothing else is checked for that
        // case.
        ASSERT_EQ(answer.json["update"], *c.offered != '\0');
        if (*c.offered == '\0') continue;
        const auto& release = answer.json["release"];
        EXPECT_EQ(release["kind"], c.kind);
        // The manifest arrives as a string holding JSON; the signature check below runs over that
        // exact string.
        const auto manifest = nlohmann::json::parse(release["manifest"].get<std::string>());
        EXPECT_EQ(manifest["version"], c.offered);
        const bool linux = std::string(c.query).find("platform=linux") != std::string::npos;
        EXPECT_EQ(manifest["file"].get<std::string>().ends_with(".deb"), linux);
        // Only the 1.0.9 release was added with --critical.
        EXPECT_EQ(release["critical"], std::string(c.offered) == "1.0.9");
    }

    const Answer check =
        service().request("GET", "/api/v1/updates/check?version=1.0.0&device=d1&channel=stable");
    const auto& release = check.json["release"];
    const std::string manifestText = release["manifest"];
    const std::string file = installer("VelmoraPro-Setup-1.1.0.exe");
    const auto manifest = nlohmann::json::parse(manifestText);
    EXPECT_EQ(manifest["product"], "VelmoraPro");
    EXPECT_EQ(manifest["channel"], "stable");
    EXPECT_EQ(manifest["file"], "VelmoraPro-Setup-1.1.0.exe");
    // Size and SHA-256 must match the bytes written in SetUp, which are read back from the folder.
    EXPECT_EQ(manifest["size"], file.size());
    EXPECT_EQ(manifest["sha256"], sha256Hex(file));
    EXPECT_EQ(manifest["rollback_from"], nlohmann::json::array());
    EXPECT_EQ(release["notes"], "Neu: Hall");

    // A 32-byte Ed25519 public key is 44 base64 characters, with one = of padding.
    ASSERT_EQ(publicKey_.size(), 44u);
    const auto key = base64Decode(publicKey_);
    const auto signature = base64Decode(release["signature"].get<std::string>());
    ASSERT_TRUE(key && signature && signature->size() == crypto_sign_BYTES);
    // crypto_sign_verify_detached returns 0 only when the signature matches the manifest text
    // under this key.
    EXPECT_EQ(
        crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature->data()),
                                    reinterpret_cast<const unsigned char*>(manifestText.data()),
                                    manifestText.size(), reinterpret_cast<const unsigned char*>(key->data())),
        0);

    const std::string url = release["download_url"];
    // The download URL is absolute on the service's base URL; the base part is stripped because
    // request takes a path.
    ASSERT_EQ(url.rfind(service().baseUrl(), 0), 0u) << url;
    const Answer download = service().request("GET", url.substr(service().baseUrl().size()));
    EXPECT_EQ(download.status, 200);
    EXPECT_EQ(download.body, file);
    const auto length = download.headers.find("Content-Length");
    ASSERT_NE(length, download.headers.end());
    EXPECT_EQ(length->second, std::to_string(file.size()));
    // %2F is an encoded slash, so this path asks for the store file one folder up; the answer must
    // be 404.
    EXPECT_EQ(service().request("GET", "/downloads/..%2Fstore.db").status, 404);
}

// Runs the test on SQLite and PostgreSQL; backendName appends the backend to each test name.
INSTANTIATE_TEST_SUITE_P(Backends, ServiceUpdatesTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         backendName);

}  // namespace
}  // namespace vmp::service::test
