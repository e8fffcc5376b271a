/*
 * Runs the command-line tool as a separate process against the reference service, with a
 * throw-away keyring and a home of the test's own. Each call goes through cli, which empties the
 * environment, passes only a few variables through, and adds the service's address unless told not
 * to. The tests check exit codes, output text or JSON, and what the tool left in the data folder
 * or the service's store.
 */
#include "AccountTestSupport.h"
#include "tests/service/ChildProcess.h"
#include "tests/support/SecretServiceKeyring.h"

#include <cstdlib>

namespace vmp::test {
namespace {

// The command-line tool as its own process with a home of the test's own, the
// throw-away keyring's bus, and no locale (so it speaks English).
class CliOnlineTest : public OnlineTest {
  protected:
    void SetUp() override {
        OnlineTest::SetUp();
        // The keyring must run before any call, since the tool seals its token there.
        ASSERT_TRUE(keyring_.start());
    }

    service::test::CommandResult cli(std::vector<std::string> words, const std::string& input = {},
                                     bool withServer = true) {
        // env -i starts from an empty environment, so no locale reaches the tool; home and config
        // home both point at the test's data folder.
        std::vector<std::string> command = {"/usr/bin/env", "-i", "HOME=" + dataFolder_.getFullPathName().toStdString(),
                                            "XDG_CONFIG_HOME=" + dataFolder_.getFullPathName().toStdString()};
        // Only these four variables pass through: the data and runtime folders, the keyring's bus
        // and PATH.
        for (const char* name : {"XDG_DATA_HOME", "XDG_RUNTIME_DIR", "DBUS_SESSION_BUS_ADDRESS", "PATH"})
            command.push_back(std::string(name) + "=" + std::getenv(name));
        command.push_back(VMP_CLI_EXECUTABLE);
        // withServer false leaves the server option to the test's own words.
        if (withServer) command.insert(command.end(), {"--server", service().baseUrl()});
        command.insert(command.end(), words.begin(), words.end());
        return service::test::runCommand(command, input);
    }

    SecretServiceKeyring keyring_;
};

TEST_F(CliOnlineTest, SignInBackUpSendFeedbackAndSignOutFromTheCommandLine) {
    // The password is read from standard input; a wrong one ends with exit code 1.
    const auto wrong = cli({"account", "sign-in", kAlice}, "not the password\n");
    EXPECT_EQ(wrong.exitCode, 1) << wrong.output << wrong.errors;

    const auto signedIn = cli({"account", "sign-in", kAlice}, std::string(kAlicePassword) + "\n");
    ASSERT_EQ(signedIn.exitCode, 0) << signedIn.output << signedIn.errors;
    EXPECT_NE(signedIn.output.find("Signed in as alice@example.org"), std::string::npos) << signedIn.output;

    const auto status = cli({"account", "status", "--json"});
    ASSERT_EQ(status.exitCode, 0) << status.errors;
    const auto profile = nlohmann::json::parse(status.output);
    EXPECT_TRUE(profile["signed_in"].get<bool>());
    EXPECT_EQ(profile["email"], kAlice);
    // Cloud sync starts off after a sign-in and is switched on below.
    EXPECT_FALSE(profile["cloud_sync"].get<bool>());

    EXPECT_EQ(cli({"account", "cloud-sync", "on"}).exitCode, 0);
    const auto synced = cli({"sync", "--json"});
    ASSERT_EQ(synced.exitCode, 0) << synced.output << synced.errors;
    const auto counts = nlohmann::json::parse(synced.output);
    // Two items uploaded: the program rules and the interface settings.
    EXPECT_EQ(counts["uploaded"], 2) << "the program rules and the interface settings";
    EXPECT_EQ(counts["error"], "");

    // The idea text is padded with spaces, but the service must store it intact inside.
    const auto sent = cli({"feedback", "idea", "  Mehr Presets für Podcasts bitte  ", "--rating", "4"});
    EXPECT_EQ(sent.exitCode, 0) << sent.errors;
    const auto stored = service().command({"feedback", "list", "--json"});
    EXPECT_NE(stored.output.find("Mehr Presets für Podcasts bitte"), std::string::npos) << stored.output;

    // The address given on the command line is never stored.
    const juce::String settings =
        dataFolder_.getChildFile("Velmora Pro").getChildFile("Velmora Pro.settings").loadFileAsString();
    // The settings file lives under the config home; the server address given per call must not be
    // saved there.
    EXPECT_FALSE(settings.contains(juce::String(service().baseUrl())));

    // Nothing of the password in any file the tool wrote (settings, sealed token, log).
    for (const auto& entry : juce::RangedDirectoryIterator(dataFolder_, true, "*", juce::File::findFiles))
        EXPECT_FALSE(entry.getFile().loadFileAsString().contains(kAlicePassword)) << entry.getFile().getFullPathName();

    // After sign-out, status reports no sign-in and feedback is refused with exit code 1.
    const auto signedOut = cli({"account", "sign-out"});
    EXPECT_EQ(signedOut.exitCode, 0);
    EXPECT_NE(signedOut.output.find("Signed out."), std::string::npos) << signedOut.output;
    EXPECT_NE(cli({"account", "status"}).output.find("Not signed in."), std::string::npos);
    EXPECT_EQ(cli({"feedback", "bug", "Something broke here"}).exitCode, 1) << "feedback needs a sign-in";
}

// This build has no update key compiled in, as every development build.
TEST_F(CliOnlineTest, AnUpdateCheckOfADevelopmentBuildSaysSoWithoutAskingTheService) {
    // Without a compiled update key the check ends with exit code 1 and JSON with state "error",
    // this fixed status and an empty version.
    const auto checked = cli({"update", "check", "--json"});
    EXPECT_EQ(checked.exitCode, 1) << checked.output << checked.errors;
    const auto answer = nlohmann::json::parse(checked.output);
    EXPECT_EQ(answer["state"], "error");
    EXPECT_EQ(answer["status"], "This build has no update key (development version).");
    EXPECT_EQ(answer["version"], "");
}

TEST_F(CliOnlineTest, BadInputEndsWithExitCode2) {
    // Each case is malformed input for one subcommand; all must end with exit code 2.
    const std::vector<std::vector<std::string>> cases = {
        {"feedback", "idea", "four"},           {"feedback", "wish", "Mehr Presets bitte"},
        {"feedback", "idea", "Mehr Presets", "--rating", "9"}, {"account", "cloud-sync", "maybe"},
        {"account", "sign-in"},                 {"account", "sign-in", kAlice, "--code"},
        {"account", "frobnicate"},              {"sync", "--everything"},
        {"update", "install"},                  {"update"}};
    for (const auto& words : cases) {
        // A password is supplied on standard input for every case, so a case that reads one still
        // gets it.
        const auto run = cli(words, std::string(kAlicePassword) + "\n");
        std::string joined;
        for (const auto& word : words) joined += word + " ";
        EXPECT_EQ(run.exitCode, 2) << joined << run.output << run.errors;
    }
    // Without the added server option, an unknown command after a server address and a server
    // option with no value both end with 2.
    EXPECT_EQ(cli({"--server", service().baseUrl(), "presets"}, {}, false).exitCode, 2);
    EXPECT_EQ(cli({"--server"}, {}, false).exitCode, 2);
}

}  // namespace
}  // namespace vmp::test
