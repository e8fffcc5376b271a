/*
 * Drives the service's command line through ServiceUnderTest.command, which takes the words, the
 * text fed to standard input and a flag, and returns an exit code with the output and error text.
 * The first test runs a table of invalid invocations against one SQLite-backed service and a
 * temporary folder of fixture files. Each invocation must end with exit code 2 and a given phrase
 * in the errors. It then checks duplicate users and the help text. The second test checks what
 * keygen leaves on disk and what it prints.
 */
#include "ServiceUnderTest.h"

#include <fstream>

namespace vmp::service::test {
namespace {

TEST(ServiceCommandLine, BadInputIsRefusedWithExitCodeTwoAndAReason) {
    ServiceUnderTest service(Backend::Sqlite);
    TempFolder folder;
    // The key is generated first because several release cases need a real secret key, and the
    // last keygen case needs this file to exist already.
    const std::string key = folder.file("release.key");
    ASSERT_EQ(service.command({"release", "keygen", key}, {}, false).exitCode, 0);
    // Fixtures: an installer that is not an .exe, a one-byte .exe, and the zero-byte file that the
    // "empty" case needs.
    std::ofstream(folder.file("setup.msi")) << "x";
    std::ofstream(folder.file("Setup.exe")) << "x";
    std::ofstream(folder.file("Empty.exe"));
    // Appended to most cases so that they get past the store options and reach the check under
    // test; the "--db" and "exactly one" cases leave it out on purpose.
    const auto db = service.storeOption();
    const std::vector<std::string> release = {"release", "add", folder.file("Setup.exe"), "--signing-key",
                                              key};
    // Appends more words to a copy of words, so release itself stays unchanged. For example,
    // with(release, {"--version", "1.2"}) gives the five release words followed by those two.
    const auto with = [](std::vector<std::string> words, const std::vector<std::string>& more) {
        words.insert(words.end(), more.begin(), more.end());
        return words;
    };
    struct Case {
        std::vector<std::string> words;
        std::string input;
        // Phrase the errors must contain; an empty phrase marks a case that must succeed instead.
        const char* reason;
    };
    const std::vector<Case> cases = {
        {{}, "", "Usage"},
        {{"frobnicate"}, "", "unknown command"},
        {with({"serve", "--listen", "0.0.0.0:8080"}, db), "", "loopback"},
        {with({"serve", "--listen", "192.168.1.5:443", "--tls-cert", "c.pem"}, db), "", "--tls-key"},
        {with({"serve", "--listen", "127.0.0.1"}, db), "", "HOST:PORT"},
        {with({"serve", "--listen", "127.0.0.1:70000"}, db), "", "port"},
        {{"serve", "--listen", "127.0.0.1:0"}, "", "--db"},
        {{"serve", "--listen", "127.0.0.1:0", "--db", "a.db", "--postgres", "dbname=x"}, "", "exactly one"},
        {with({"serve", "--listen", "127.0.0.1:0", "--public-url", "ftp://x"}, db), "", "--public-url"},
        {with({"serve", "--listen", "127.0.0.1:0", "--verbose"}, db), "", "unknown option --verbose"},
        {with({"user", "add", "no-address"}, db), "long password\n", "not an email address"},
        {with({"user", "add", "d@example.org"}, db), "short\n", "at least 8"},
        {with({"user", "add", "d@example.org", "--totp-secret", "not base32!"}, db), "long password\n",
         "base32"},
        {with({"user", "add"}, db), "long password\n", "missing argument"},
        {with(with(release, {"--version", "1.2", "--channel", "stable"}), db), "", "not a version"},
        {with(with(release, {"--version", "1.2.0", "--channel", "nightly"}), db), "", "stable or beta"},
        {with(with(release, {"--version", "1.2.0", "--channel", "stable", "--rollback-from", "x"}), db), "",
         "not a version"},
        {with({"release", "add", folder.file("setup.msi"), "--signing-key", key, "--version", "1.2.0",
               "--channel", "stable"},
              db),
         "", ".exe"},
        {with({"release", "add", folder.file("Empty.exe"), "--signing-key", key, "--version", "1.2.0",
               "--channel", "stable"},
              db),
         "", "empty"},
        {with({"release", "add", folder.file("Setup.exe"), "--signing-key", folder.file("Setup.exe"),
               "--version", "1.2.0", "--channel", "stable"},
              db),
         "", "not a secret key"},
        {{"release", "keygen", key}, "", "must not exist"},
        {with({"mail", "list", "extra"}, db), "", "unexpected argument"},
        {with({"feedback", "list", "--json", "--json"}, db), "", ""},
    };
    for (const auto& c : cases) {
        std::string line;
        for (const auto& word : c.words) line += word + " ";
        // Joins the words into one line so that a failing case shows which invocation it was.
        SCOPED_TRACE(line);
        const auto result = service.command(c.words, c.input, false);
        // Only the repeated --json case has an empty reason.
        if (*c.reason == '\0') {
            EXPECT_EQ(result.exitCode, 0) << "a repeated switch is harmless";
            continue;
        }
        EXPECT_EQ(result.exitCode, 2) << result.errors;
        EXPECT_NE(result.errors.find(c.reason), std::string::npos) << result.errors;
    }

    ASSERT_EQ(service.command({"user", "add", "d@example.org"}, "long password\n").exitCode, 0);
    // This address differs from the one just added only by case and a trailing blank, yet it must
    // be refused as already existing.
    const auto again = service.command({"user", "add", "D@example.org "}, "other password\n");
    EXPECT_EQ(again.exitCode, 2);
    EXPECT_NE(again.errors.find("already exists"), std::string::npos) << again.errors;
    // Help is not an error: it exits with 0, and its output also includes the usage of release
    // add, not only that of serve.
    const auto help = service.command({"serve", "--help"}, {}, false);
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.output.find("velmora-service release add INSTALLER"), std::string::npos);
}

TEST(ServiceCommandLine, KeygenWritesAPrivateKeyAndPrintsThePublicKey) {
    TempFolder folder;
    ServiceUnderTest service(Backend::Sqlite);
    const auto result = service.command({"release", "keygen", folder.file("k")}, {}, false);
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    EXPECT_EQ(result.output.size(), 45u) << "44 characters of base64 and a line end";
    // The private key file must be readable and writable by its owner only, with no group or other
    // permission bits.
    EXPECT_EQ(std::filesystem::status(folder.file("k")).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

}  // namespace
}  // namespace vmp::service::test
