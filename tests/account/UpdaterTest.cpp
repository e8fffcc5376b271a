/*
 * Runs the updater's test build as its own process against an installation laid out on disk, then
 * checks what it leaves behind. Scene builds a program folder, a signed package with its sidecar
 * manifest, and a shell script used as the install command. runUpdater starts a short-lived
 * process, passes its pid to the updater as --pid, and runs the updater with that scene. The first
 * test varies the install script, the signing key and the package bytes across five cases. The
 * second test gives the updater incomplete command lines and expects exit code 64 for each.
 */
#include "UpdateTestSupport.h"
#include "i18n/Utf8.h"
#include "tests/service/ChildProcess.h"
#include "tests/support/MessageLoop.h"
#include "updater/Updater.h"

#include <gtest/gtest.h>

namespace vmp::test {
namespace {

using service::test::ChildProcess;
using service::test::TempFolder;

// One installation as it lies on disk when the program has quit: the program
// folder (a program that writes down how it was started, and a data file),
// the checked package with its sidecar, and an install command that is a
// shell script standing in for the system's installer.
struct Scene {
    // The data file starts as "old", which is what every failing case expects to find again
    // afterwards.
    explicit Scene(const std::string& secretKey, const std::string& installBody) {
        program.getParentDirectory().createDirectory();
        // The program script appends the arguments it was started with to started.txt, so the test
        // can read whether it got --updated or --update-failed.
        writeScript(program, "echo \"$@\" >> '" + started.getFullPathName() + "'");
        data.replaceWithText("old");
        installer.getParentDirectory().createDirectory();
        const std::string content = installerBytes("1.2.0");
        installer.replaceWithData(content.data(), content.size());
        const std::string manifest = TestReleaseSigner::manifest("1.2.0", content).dump();
        // The manifest records the size and sha256 of exactly these bytes, and the signature
        // covers its dumped text; signing with a key other than the one later given to runUpdater
        // makes the signature check fail.
        writeSidecar(installer, manifest, TestReleaseSigner(secretKey).sign(manifest));
        // The touch comes before the body, so installRan exists whenever the command ran, even if
        // the body then exits with an error.
        writeScript(installCommand, "touch '" + installRan.getFullPathName() + "'\n" + installBody);
    }

    static void writeScript(const juce::File& file, const juce::String& body) {
        // Forcing "\n" line endings keeps the "#!/bin/sh" line usable by the shell.
        file.replaceWithText("#!/bin/sh\n" + body + "\n", false, false, "\n");
        file.setExecutePermission(true);
    }

    // Runs the updater's test build while the "program" (a short sleep) is
    // still ending; the exit code, or -1 when it hung.
    int runUpdater(const juce::String& publicKey) const {
        ChildProcess quitting;
        // The 0.3 second sleep stands for the program that is still quitting when the updater
        // starts.
        EXPECT_TRUE(quitting.start({"/bin/sleep", "0.3"}, {}, "/dev/null", "/dev/null"));
        ChildProcess updater;
        // env sets the public key and the install command only for the updater's process.
        EXPECT_TRUE(
            updater.start({"/usr/bin/env", "VMP_TEST_UPDATE_PUBLIC_KEY=" + publicKey.toStdString(),
                           "VMP_TEST_INSTALL_COMMAND=" + path(installCommand), VMP_UPDATER_TEST_BUILD_PATH,
                           "--installer", path(installer), "--manifest", path(sidecarFileFor(installer)),
                           "--pid", std::to_string(quitting.pid()), "--app", path(program)},
                          {}, folder.file("updater.out"), folder.file("updater.err")));
        quitting.wait(5000);  // reaped, so it is gone for the updater too
        // A hung updater is given up after 60 seconds and reported as -1.
        const int exitCode = updater.wait(60000).value_or(-1);
        // The restarted program may write started.txt after the updater has exited, so this polls
        // for it for up to 5 seconds.
        runMessageLoopUntil([&] { return started.existsAsFile(); }, 5000);
        return exitCode;
    }

    static std::string path(const juce::File& file) { return file.getFullPathName().toStdString(); }
    juce::File at(const juce::String& relative) const {
        return juce::File(folder.path()).getChildFile(relative);
    }

    // folder must stay declared first: the File members below call at(), which reads folder while
    // they are initialised.
    TempFolder folder;
    juce::File program = at("program/velmora");
    juce::File data = at("program/data.txt");
    juce::File installer = at("updates/" + juce::String(packageName("1.2.0")));
    juce::File installCommand = at("install.sh");
    juce::File installRan = at("install-ran");
    juce::File started = at("started.txt");
};

TEST(Updater, InstallsTheCheckedPackageOrRestoresTheProgramAndStartsItAgain) {
    // The updater is always given keys.publicKey, so signing with otherKeys is what makes the
    // "another key" case fail.
    const auto keys = service::generateSigningKeys();
    const auto otherKeys = service::generateSigningKeys();
    // The broken install overwrites data.txt and leaves a leftover file before exiting 3; the test
    // expects "old" back and the leftover gone.
    const std::string broken =
        "echo broken > \"$(dirname \"$0\")/program/data.txt\"\n"
        "touch \"$(dirname \"$0\")/program/leftover\"\nexit 3";
    struct Case {
        const char* label;
        std::string installBody;
        bool signedByOtherKey;
        bool packageChanged;
        int exitCode;
        bool installRan;
        const char* data;
        const char* startedWith;
        juce::String logged;
    };
    const std::vector<Case> cases = {
        {"installed", "echo new > \"$(dirname \"$0\")/program/data.txt\"", false, false, Updater::installed,
         true, "new", "--updated", "Programm neu gestartet mit --updated"},
        {"installer failed", broken, false, false, Updater::failed, true, "old", "--update-failed",
         "Sicherung wiederhergestellt."},
        {"password prompt dismissed", "exit 126", false, false, Updater::refused, true, "old",
         "--update-failed", utf8("Installation abgelehnt. Das geprüfte Paket liegt in: ")},
        {"signed with another key", "exit 0", true, false, Updater::failed, false, "old", "--update-failed",
         utf8("Update-Signatur ungültig – das Paket stammt nicht vom offiziellen Herausgeber.")},
        {"package changed after the download", "exit 0", false, true, Updater::failed, false, "old",
         "--update-failed", utf8("Prüfsumme stimmt nicht – Update wurde verworfen.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case builds its own Scene, so it starts from a fresh temporary folder.
        const Scene scene(c.signedByOtherKey ? otherKeys.secretKey : keys.secretKey, c.installBody);
        // Overwriting one byte at offset 1000, inside the roughly 150000 bytes, after signing
        // keeps the signature valid but breaks the sha256 check.
        if (c.packageChanged) {
            juce::FileOutputStream out(scene.installer);
            out.setPosition(1000);
            out.writeByte('#');
        }
        EXPECT_EQ(scene.runUpdater(service::base64Encode(keys.publicKey)), c.exitCode)
            << service::test::readTextFile(scene.folder.file("updater.err"));
        EXPECT_EQ(scene.installRan.existsAsFile(), c.installRan);
        EXPECT_EQ(scene.data.loadFileAsString().trim(), c.data);
        EXPECT_FALSE(scene.at("program/leftover").exists()) << "the failed installation's files go";
        EXPECT_EQ(scene.started.loadFileAsString().trim(), c.startedWith);
        const juce::String log = scene.at("updates/updater.log").loadFileAsString();
        EXPECT_TRUE(log.contains(c.logged)) << log;
        // The backup is only checked when the install command ran.
        if (c.installRan) {
            EXPECT_EQ(scene.at("updates/backup/data.txt").loadFileAsString(), "old");
        }
        if (c.exitCode == Updater::refused) {
            EXPECT_TRUE(scene.installer.existsAsFile()) << "kept for a manual installation";
        }
    }
}

TEST(Updater, RefusesAnIncompleteCommandLine) {
    // In order: no words; no --app; a relative installer path; a pid that is not a number;
    // --installer given twice with no --manifest.
    const std::vector<std::vector<std::string>> commandLines = {
        {},
        {"--installer", "/tmp/a.deb", "--manifest", "/tmp/a.deb.vmpmanifest", "--pid", "12"},
        {"--installer", "a.deb", "--manifest", "/tmp/a.deb.vmpmanifest", "--pid", "12", "--app",
         "/tmp/velmora"},
        {"--installer", "/tmp/a.deb", "--manifest", "/tmp/m", "--pid", "twelve", "--app", "/tmp/velmora"},
        {"--installer", "/tmp/a.deb", "--installer", "/tmp/m", "--pid", "12", "--app", "/tmp/velmora"},
    };
    for (const auto& words : commandLines) {
        // The updater's path comes first, as the program name, ahead of the words.
        std::vector<std::string> arguments{VMP_UPDATER_TEST_BUILD_PATH};
        arguments.insert(arguments.end(), words.begin(), words.end());
        EXPECT_EQ(service::test::runCommand(arguments).exitCode, 64) << words.size() << " words";
    }
}

}  // namespace
}  // namespace vmp::test
