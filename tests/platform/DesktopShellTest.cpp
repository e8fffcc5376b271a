// The desktop shell on Linux: sound settings programs found on PATH, and the
// file manager over a private session bus or xdg-open.
#include "platform/DesktopShell.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/support/FakeFileManager.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/ScopedEnvironmentVariable.h"
#include "tests/support/TemporaryPath.h"

namespace vmp {
namespace {

// The German message openSoundSettings() returns when none of the programs it knows is on PATH. An
// empty string means a program was started.
const juce::String kNoSoundSettings =
    "Keine Audioeinstellungen gefunden (pavucontrol ist nicht installiert).";

class DesktopShell : public ::testing::Test {
  protected:
    void SetUp() override {
        // bin starts empty and later becomes the whole PATH, so only programs a test installs can
        // be started.
        ASSERT_TRUE(folder_.getChildFile("bin").createDirectory());
        ASSERT_TRUE(bus_.start());
        // Only now: the bus daemon itself is found on the real PATH.
        path_ = std::make_unique<test::ScopedEnvironmentVariable>(
            "PATH", folder_.getChildFile("bin").getFullPathName().toRawUTF8());
    }
    // PATH is restored before the folder and its scripts are removed.
    void TearDown() override {
        path_.reset();
        folder_.deleteRecursively();
    }

    // A program on PATH that writes its name and arguments, one a line, to the marker file.
    void installProgram(const juce::String& name) const {
        const auto script = folder_.getChildFile("bin").getChildFile(name);
        ASSERT_TRUE(script.replaceWithText(
            "#!/bin/sh\nprintf '%s\\n' \"${0##*/}\" \"$@\" > '" + marker().getFullPathName() + "'\n", false,
            false, "\n"));
        // Without the execute bit the script could not be started.
        ASSERT_TRUE(script.setExecutePermission(true));
    }

    juce::File marker() const { return folder_.getChildFile("started.txt"); }

    // The started program's name and arguments, once it has written them.
    juce::StringArray startedProgram() const {
        // Polls every 20 ms for at most about five seconds until the program has written
        // something.
        for (int waited = 0; waited < 5000 && marker().getSize() == 0; waited += 20) juce::Thread::sleep(20);
        juce::Thread::sleep(50);  // the rest of the line
        // trimEnd drops the final line feed, so no empty last element appears.
        return juce::StringArray::fromLines(marker().loadFileAsString().trimEnd());
    }

    juce::File folder_ = test::uniqueTemporaryPath("vmp-shell");
    test::PrivateSessionBus bus_;
    std::unique_ptr<test::ScopedEnvironmentVariable> path_;
};

// Where a desktop's own sound settings program is installed it is used, otherwise pavucontrol
// opens on tab 4. "ubuntu:GNOME" still counts as GNOME, XFCE has no program of its own, and with
// no desktop named the only program installed is found.
TEST_F(DesktopShell, OpensTheDesktopsSoundSettingsElsePavucontrol) {
    struct Case {
        juce::StringArray installed;
        const char* desktop;
        juce::StringArray expected;  // program and arguments
    };
    const std::vector<Case> cases{
        {{"pavucontrol"}, "GNOME", {"pavucontrol", "--tab=4"}},
        {{"pavucontrol", "gnome-control-center"}, "ubuntu:GNOME", {"gnome-control-center", "sound"}},
        {{"pavucontrol", "systemsettings"}, "KDE", {"systemsettings", "kcm_pulseaudio"}},
        {{"pavucontrol", "systemsettings"}, "XFCE", {"pavucontrol", "--tab=4"}},
        {{"gnome-control-center"}, "", {"gnome-control-center", "sound"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.installed.joinIntoString(",") + " on " + c.desktop);
        // Each case starts from an empty bin folder and no marker, so programs and output from the
        // previous case cannot leak in.
        folder_.getChildFile("bin").deleteRecursively();
        ASSERT_TRUE(folder_.getChildFile("bin").createDirectory());
        marker().deleteFile();
        for (const auto& program : c.installed) installProgram(program);
        const test::ScopedEnvironmentVariable desktop("XDG_CURRENT_DESKTOP", c.desktop);
        // Once a start is reported, startedProgram() shows which program ran and with which
        // arguments.
        EXPECT_EQ(openSoundSettings(), "");
        EXPECT_EQ(startedProgram(), c.expected);
    }
}

TEST_F(DesktopShell, WithoutSoundSettingsProgramsSaysSo) {
    EXPECT_EQ(openSoundSettings(), kNoSoundSettings);
}

TEST_F(DesktopShell, TheFileManagerShowsTheItemByItsUri) {
    // A fake file manager on the private bus takes the call, so xdg-open must stay unused even
    // though it is installed.
    test::FakeFileManager fileManager;
    ASSERT_TRUE(fileManager.start());
    installProgram("xdg-open");
    const auto take = folder_.getChildFile("Mein Ordner").getChildFile("take 1.wav");
    ASSERT_TRUE(take.create());
    EXPECT_EQ(revealInFileManager(take), "");
    // The item arrives as a file URI with its blanks percent-encoded.
    EXPECT_EQ(fileManager.shown(),
              std::vector<std::string>{"file://" + folder_.getFullPathName().toStdString() +
                                       "/Mein%20Ordner/take%201.wav"});
    EXPECT_FALSE(marker().exists());  // no second window
}

TEST_F(DesktopShell, WithoutFileManagerOnTheBusXdgOpenOpensTheFolder) {
    installProgram("xdg-open");
    const auto take = folder_.getChildFile("Mein Ordner").getChildFile("take 1.wav");
    ASSERT_TRUE(take.create());
    EXPECT_EQ(revealInFileManager(take), "");
    // For a file, xdg-open gets the folder that holds it, and for a folder, the folder itself.
    EXPECT_EQ(startedProgram(), (juce::StringArray{"xdg-open", take.getParentDirectory().getFullPathName()}));
    marker().deleteFile();
    EXPECT_EQ(revealInFileManager(take.getParentDirectory()), "");
    EXPECT_EQ(startedProgram(), (juce::StringArray{"xdg-open", take.getParentDirectory().getFullPathName()}));
}

// With neither a file manager on the bus nor xdg-open, the message names the path, whether it
// exists or not.
TEST_F(DesktopShell, WithNoWayToShowItTheMessageNamesThePath) {
    const auto logs = folder_.getChildFile("logs");
    ASSERT_TRUE(logs.createDirectory());
    for (const auto& target : {logs, folder_.getChildFile("gone.txt")})
        EXPECT_EQ(revealInFileManager(target),
                  "Kein Dateimanager gefunden. Speicherort:\n" + target.getFullPathName());
    // With the daemon gone the bus cannot be reached at all, which is a different failure from a
    // bus without a file manager on it.
    bus_.stopDaemon();
    installProgram("xdg-open");
    EXPECT_EQ(revealInFileManager(logs), "");  // a lost bus leaves xdg-open
    EXPECT_EQ(startedProgram(), (juce::StringArray{"xdg-open", logs.getFullPathName()}));
}

}  // namespace
}  // namespace vmp
