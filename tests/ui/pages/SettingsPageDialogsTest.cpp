// The settings page's dialogs on a display of the test's own: the custom
// colour call-out, backup and restore through the file dialog, and the two
// folder buttons with a file manager on a private session bus.
#include <gtest/gtest.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <memory>
#include <vector>

#include "tests/support/FakeFileManager.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/ScopedEnvironmentVariable.h"
#include "tests/ui/main/DisplayTestSupport.h"
#include "ui/main/RebuildHook.h"
#include "ui/pages/SettingsPage.h"

namespace vmp::ui {
namespace {

class SettingsPageDialogs : public test::PageOnDisplay<SettingsPage> {
  protected:
    void SetUp() override {
        // The hook is installed before the base SetUp, so every rebuild requested from then on is
        // counted. TearDown removes it only after the base has torn down.
        setRebuildInterfaceHook([this] { ++rebuilds_; });
        PageOnDisplay::SetUp();
    }

    void TearDown() override {
        PageOnDisplay::TearDown();
        setRebuildInterfaceHook({});
    }

    // Buttons are found by their UTF-8 caption. A missing button fails here, but only this helper
    // returns.
    void press(const char* utf8Text) {
        const auto text = juce::String::fromUTF8(utf8Text);
        auto* button = test::findChild<juce::Button>(
            *page_, [&text](juce::Button& candidate) { return candidate.getButtonText() == text; });
        ASSERT_NE(button, nullptr) << text;
        click(*button);
    }

    // The titles of all alert windows on the desktop, so a test can check which messages appeared.
    juce::StringArray alertTitles() const {
        juce::StringArray titles;
        for (auto* alert : test::desktopWindows<juce::AlertWindow>()) titles.add(alert->getName());
        return titles;
    }

    int rebuilds_ = 0;
};

TEST_F(SettingsPageDialogs, TheCustomColourCallOutStoresItsColourWhenClosed) {
    press("Eigene Farbe …");
    // The call-out opens on the message loop, so the loop runs before the desktop is searched for
    // it.
    runMessageLoop();
    const auto callOuts = test::desktopWindows<juce::CallOutBox>();
    ASSERT_EQ(callOuts.size(), 1u);
    // The call-out's first child is expected to be the colour selector.
    auto* selector = dynamic_cast<juce::ColourSelector*>(callOuts.front()->getChildComponent(0));
    ASSERT_NE(selector, nullptr);
    EXPECT_EQ(selector->getCurrentColour(), palette().accent) << "starts at the accent in use";

    // The colour carries alpha 0x80, and the stored value below has no alpha. The change is made
    // without notification while the call-out stays open.
    selector->setCurrentColour(juce::Colour(0x80123456), juce::dontSendNotification);
    EXPECT_EQ(rebuilds_, 0) << "nothing is stored while the call-out is open";
    callOuts.front()->dismiss();
    // Dismissing goes through the message loop, which runs for 300 ms so the box is gone and its
    // colour stored.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(300);
    EXPECT_TRUE(test::desktopWindows<juce::CallOutBox>().empty());
    EXPECT_EQ(state_->settings().getValue("accentColour"), "#123456") << "opaque, as a setting";
    EXPECT_EQ(rebuilds_, 1);
}

TEST_F(SettingsPageDialogs, BackupAndRestoreGoThroughTheFileDialog) {
    const auto backup = folder_.getChildFile("Meine Sicherung.json");
    // The accent is set before the backup, so the restore later has a known value to bring back.
    state_->settings().setValue("accentColour", "#0EA5A4");
    // Every file request gets this file as its answer.
    answerFileRequests(backup);
    press("Sicherung erstellen ...");
    ASSERT_EQ(requests_.size(), 1u);
    EXPECT_TRUE(requests_[0].save);
    EXPECT_EQ(requests_[0].patterns, "*.json");
    EXPECT_EQ(requests_[0].start.getFileName(), "VelmoraPro-Sicherung.json");
    EXPECT_TRUE(backup.existsAsFile());
    EXPECT_EQ(alertTitles(), juce::StringArray{"Sicherung"});

    // The accent is changed after the backup, so a restore that works shows as the return of
    // "#0EA5A4".
    state_->settings().setValue("accentColour", "#FF0000");
    press("Sicherung wiederherstellen ...");
    ASSERT_EQ(requests_.size(), 2u);
    EXPECT_FALSE(requests_[1].save);
    EXPECT_EQ(state_->settings().getValue("accentColour"), "#0EA5A4");
    EXPECT_TRUE(alertTitles().contains("Wiederherstellen"));
}

TEST_F(SettingsPageDialogs, ACancelledDialogChangesNothing) {
    state_->settings().setValue("accentColour", "#FF0000");
    // An empty File answers every request as cancelled.
    answerFileRequests(juce::File());
    press("Sicherung erstellen ...");
    press("Sicherung wiederherstellen ...");
    // Both buttons still ask. The cancel only prevents the writing, the reading and the alerts.
    EXPECT_EQ(requests_.size(), 2u);
    EXPECT_EQ(state_->settings().getValue("accentColour"), "#FF0000");
    EXPECT_TRUE(alertTitles().isEmpty());
    EXPECT_EQ(folder_.getNumberOfChildFiles(juce::File::findFiles, "*.json"), 0);
}

TEST_F(SettingsPageDialogs, TheFolderButtonsShowTheLogFileAndTheDataFolder) {
    // A private session bus and a fake file manager on it record which URIs the buttons ask it to
    // show.
    vmp::test::PrivateSessionBus bus;
    ASSERT_TRUE(bus.start());
    vmp::test::FakeFileManager fileManager;
    ASSERT_TRUE(fileManager.start());
    const auto config = folder_.getChildFile("config");
    // The data folder lies under XDG_CONFIG_HOME, so the variable points at a folder of the test's
    // own.
    const vmp::test::ScopedEnvironmentVariable configHome("XDG_CONFIG_HOME", config.getFullPathName().toRawUTF8());
    const auto logFile = folder_.getChildFile("velmora.log");
    // The current logger writes to a known file, so the log button has a file to show.
    juce::FileLogger logger(logFile, "test");
    juce::Logger::setCurrentLogger(&logger);

    press("Protokollordner öffnen");
    press("Datenordner öffnen");
    // The logger is unset before it goes out of scope, so the global never points at a destroyed
    // object.
    juce::Logger::setCurrentLogger(nullptr);

    // Only spaces are escaped, as "%20". That is enough for the paths this test builds.
    const auto uri = [](const juce::File& file) {
        return "file://" + file.getFullPathName().replace(" ", "%20").toStdString();
    };
    // The log file is shown first and the data folder "Velmora Pro" under the config folder
    // second, in the order the buttons were pressed.
    EXPECT_EQ(fileManager.shown(), (std::vector<std::string>{uri(logFile), uri(config.getChildFile("Velmora Pro"))}));
    EXPECT_TRUE(config.getChildFile("Velmora Pro").isDirectory()) << "created for the file manager";
    EXPECT_TRUE(alertTitles().isEmpty());
}

TEST_F(SettingsPageDialogs, WithoutFileManagerTheFolderButtonWarns) {
    vmp::test::PrivateSessionBus bus;
    ASSERT_TRUE(bus.start());
    const auto bin = folder_.getChildFile("bin");
    ASSERT_TRUE(bin.createDirectory());
    // PATH points at an empty bin folder and no file manager is running on the bus, so opening the
    // folder can only fail.
    const vmp::test::ScopedEnvironmentVariable emptyPath("PATH", bin.getFullPathName().toRawUTF8());
    const vmp::test::ScopedEnvironmentVariable configHome("XDG_CONFIG_HOME",
                                                          folder_.getFullPathName().toRawUTF8());
    press("Datenordner öffnen");
    EXPECT_EQ(alertTitles(), juce::StringArray{"Velmora Pro"});
}

}  // namespace
}  // namespace vmp::ui
