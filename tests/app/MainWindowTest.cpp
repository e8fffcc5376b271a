// The real program with its real window on a display server of the test's
// own (Xvfb), driven like a user would with xdotool, with a panel on a
// private session bus that shows tray icons.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>

#include "app/WindowHost.h"
#include "engine/AudioEngine.h"
#include "state/AppState.h"
#include "tests/support/FakeBusService.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/ScopedEnvironmentVariable.h"
#include "tests/support/Subprocess.h"
#include "tests/support/TemporaryPath.h"
#include "tests/support/XvfbDisplay.h"
#include "tests/ui/main/OnlineServicesForTest.h"
#include "ui/look/Palette.h"
#include "ui/look/Theme.h"

namespace vmp {
namespace {

constexpr const char* kWatcherXml = R"xml(
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
  </interface>
</node>)xml";

// A command's standard output, or nothing when it failed.
// Waits before reading, so a tool stuck on a busy display fails the check
// instead of hanging the test; every output here fits a pipe's buffer.
std::optional<juce::String> runCommand(const juce::StringArray& command, int timeoutMs = 10000) {
    juce::ChildProcess process;
    if (!process.start(command, juce::ChildProcess::wantStdOut)) return std::nullopt;
    if (!process.waitForProcessToFinish(timeoutMs)) {
        process.kill();
        return std::nullopt;
    }
    auto output = process.readAllProcessOutput();
    if (process.getExitCode() != 0) return std::nullopt;
    return output;
}

// Polls until the check holds or the time is up.
template <typename Check>
bool eventually(Check check, int timeoutMs = 10000) {
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(timeoutMs);
    while (!check()) {
        if (juce::Time::getMillisecondCounter() > deadline) return false;
        juce::Thread::sleep(50);
    }
    return true;
}

class MainWindowTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { display_ = new test::XvfbDisplay(); }
    static void TearDownTestSuite() {
        delete display_;
        display_ = nullptr;
    }

    void SetUp() override {
        ASSERT_TRUE(display_->isRunning()) << "Xvfb did not start";
        ASSERT_TRUE(bus_.start());
        ASSERT_TRUE(scratch_.getChildFile("run").createDirectory());
        ASSERT_TRUE(dataFolder().createDirectory());
    }

    void TearDown() override {
        if (program_ != nullptr) program_->terminate(5000);
        scratch_.deleteRecursively();
    }

    juce::File dataFolder() const { return scratch_.getChildFile("config").getChildFile("Velmora Pro"); }

    juce::PropertiesFile settings() const {
        return juce::PropertiesFile(dataFolder().getChildFile(AppState::kSettingsFileName),
                                    AppState::settingsOptions());
    }

    // Settings as an earlier run left them; autostart was applied then.
    void storeSettings(const std::map<juce::String, juce::var>& values) const {
        auto stored = settings();
        stored.setValue("autostartDefaultApplied", true);
        for (const auto& [key, value] : values) stored.setValue(key, value);
        ASSERT_TRUE(stored.save());
    }

    std::unique_ptr<test::Subprocess> startProgram() const {
        auto program = std::make_unique<test::Subprocess>();
        if (!program->start({VMP_PROGRAM_PATH}, scratch_.getChildFile("output.txt"))) return nullptr;
        return program;
    }

    // The program's visible windows, by X window id.
    juce::StringArray visibleWindows() const {
        const auto found = runCommand({"xdotool", "search", "--onlyvisible", "--name", "Velmora Pro"});
        auto ids = juce::StringArray::fromLines(found.value_or(""));
        ids.removeEmptyStrings();
        return ids;
    }

    juce::String mainWindow() const {
        const auto found = runCommand({"xdotool", "search", "--onlyvisible", "--name", "^Velmora Pro$"});
        return found.value_or("").trim().upToFirstOccurrenceOf("\n", false, false);
    }

    // Asks the window to close as a window manager's close button does.
    static bool requestClose(const juce::String& window) {
        const juce::String script =
            "from Xlib import display, X\n"
            "from Xlib.protocol import event\n"
            "d = display.Display()\n"
            "w = d.create_resource_object('window', " +
            window +
            ")\n"
            "protocols = d.intern_atom('WM_PROTOCOLS')\n"
            "message = event.ClientMessage(window=w, client_type=protocols,\n"
            "    data=(32, [d.intern_atom('WM_DELETE_WINDOW'), X.CurrentTime, 0, 0, 0]))\n"
            "w.send_event(message)\n"
            "d.flush()\n";
        return runCommand({"/usr/bin/python3", "-c", script}).has_value();
    }

    // One pixel of the window as the screen shows it now.
    static juce::Colour pixelOf(const juce::String& window, int x, int y) {
        const auto text = runCommand({"import", "-window", window, "-depth", "8", "-crop",
                                      "1x1+" + juce::String(x) + "+" + juce::String(y), "txt:-"});
        // "0,0: (255,255,255)  #FFFFFF  white"
        const auto hex = text.value_or("").fromLastOccurrenceOf("#", false, false).substring(0, 6);
        return juce::Colour(static_cast<juce::uint32>(0xFF000000u | hex.getHexValue32()));
    }

    juce::File scratch_ = test::uniqueTemporaryPath("vmp-window");
    test::ScopedEnvironmentVariable config_{"XDG_CONFIG_HOME",
                                            scratch_.getChildFile("config").getFullPathName().toRawUTF8()};
    test::ScopedEnvironmentVariable runtime_{"XDG_RUNTIME_DIR",
                                             scratch_.getChildFile("run").getFullPathName().toRawUTF8()};
    test::ScopedEnvironmentVariable noAudioServer_{"PULSE_SERVER", "unix:/nonexistent"};
    test::PrivateSessionBus bus_;
    test::FakeBusService panel_{"org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher", kWatcherXml,
                                [](const std::string&, GVariant*, GDBusMethodInvocation* call) {
                                    g_dbus_method_invocation_return_value(call, nullptr);
                                },
                                [](const std::string&) { return g_variant_new_boolean(TRUE); }};
    std::unique_ptr<test::Subprocess> program_;

    static test::XvfbDisplay* display_;
};

test::XvfbDisplay* MainWindowTest::display_ = nullptr;

TEST_F(MainWindowTest, OpensWhereItWasNavigatesMutesAndClosesToTheTray) {
    ASSERT_TRUE(panel_.start());
    storeSettings({{"windowState", "140 90 1320 860"}});
    program_ = startProgram();
    ASSERT_NE(program_, nullptr);
    juce::String window;
    ASSERT_TRUE(eventually([&] { return (window = mainWindow()).isNotEmpty(); }, 20000));

    const auto geometry = runCommand({"xdotool", "getwindowgeometry", "--shell", window}).value_or("");
    EXPECT_TRUE(geometry.contains("X=140\nY=90\nWIDTH=1320\nHEIGHT=860")) << geometry;

    // Simple mode: "Presets" is the fifth button; its free right end is tinted once selected.
    // The side bar's surface, once the window has painted itself.
    const juce::Colour before = juce::Colours::white;
    ASSERT_TRUE(eventually([&] { return pixelOf(window, 200, 269) == before; }));
    ASSERT_TRUE(runCommand({"xdotool", "mousemove", "--window", window, "100", "269", "click", "1"}));
    EXPECT_TRUE(eventually([&] { return pixelOf(window, 200, 269) != before; }, 3000));

    ASSERT_TRUE(runCommand({"xdotool", "windowfocus", "--sync", window}));
    ASSERT_TRUE(runCommand({"xdotool", "key", "--clearmodifiers", "ctrl+m"}));
    EXPECT_TRUE(eventually([&] {
        return static_cast<double>(juce::JSON::parse(settings().getValue("state"))["params"]["input.mute"]) ==
               1.0;
    }));

    ASSERT_TRUE(requestClose(window));
    // Hidden, still running, and the hint box is the only window left.
    EXPECT_TRUE(eventually([&] { return mainWindow().isEmpty(); }));
    EXPECT_TRUE(program_->isRunning());
    EXPECT_TRUE(eventually([&] { return settings().getBoolValue("trayHintShown"); }));
    EXPECT_EQ(visibleWindows().size(), 1);
    for (const auto& hint : visibleWindows()) requestClose(hint);
    EXPECT_TRUE(eventually([&] { return visibleWindows().isEmpty(); }));

    // A second start brings the window back where it was, and hands over.
    auto second = startProgram();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->waitForExit(10000), 0);
    ASSERT_TRUE(eventually([&] { return (window = mainWindow()).isNotEmpty(); }));
    EXPECT_TRUE(
        runCommand({"xdotool", "getwindowgeometry", "--shell", window}).value_or("").contains("X=140\nY=90"));

    // The second close shows no hint.
    ASSERT_TRUE(requestClose(window));
    EXPECT_TRUE(eventually([&] { return mainWindow().isEmpty(); }));
    juce::Thread::sleep(1500);
    EXPECT_TRUE(visibleWindows().isEmpty());
    EXPECT_TRUE(program_->isRunning());
    EXPECT_EQ(program_->terminate(5000), 0);
}

TEST_F(MainWindowTest, ClosingWithoutCloseToTrayEndsTheProgram) {
    ASSERT_TRUE(panel_.start());
    storeSettings({{"closeToTray", false}});
    program_ = startProgram();
    ASSERT_NE(program_, nullptr);
    juce::String window;
    ASSERT_TRUE(eventually([&] { return (window = mainWindow()).isNotEmpty(); }, 20000));
    ASSERT_TRUE(requestClose(window));
    EXPECT_EQ(program_->waitForExit(10000), 0) << dataFolder().getChildFile("velmora.log").loadFileAsString()
                                               << scratch_.getChildFile("output.txt").loadFileAsString();
    EXPECT_TRUE(settings().getValue("windowState").isNotEmpty());
}

// A desktop without a notification area could never bring a hidden window
// back: closing ends the program instead, and the log says why.
TEST_F(MainWindowTest, WithoutATrayHostClosingEndsTheProgram) {
    storeSettings({});
    program_ = startProgram();
    ASSERT_NE(program_, nullptr);
    juce::String window;
    ASSERT_TRUE(eventually([&] { return (window = mainWindow()).isNotEmpty(); }, 20000));
    ASSERT_TRUE(requestClose(window));
    EXPECT_EQ(program_->waitForExit(10000), 0);
    EXPECT_TRUE(
        dataFolder()
            .getChildFile("velmora.log")
            .loadFileAsString()
            .contains(juce::String::fromUTF8(
                "Kein Symbol im Infobereich verfügbar – Schließen des Fensters beendet das Programm.")));
}

// In this process: a theme change rebuilds the window, which comes back on
// the page it showed; a hidden window is only thrown away.
TEST_F(MainWindowTest, RebuildKeepsTheShownPageWithTheNewTheme) {
    juce::ScopedJuceInitialiser_GUI gui;
    AudioEngine engine;
    AppState state(engine, dataFolder());
    ui::test::OnlineServicesForTest online(state, dataFolder());
    juce::LookAndFeel_V4 lookAndFeel;
    WindowHost host(
        state, online.services(), [&] { ui::applyThemeFromSettings(state.settings(), lookAndFeel, [] { return false; }); },
        [] { return true; });

    host.showMainWindow();
    ASSERT_NE(host.window(), nullptr);
    host.window()->mainComponent().showPage(7);
    state.setTheme("dark");
    host.rebuildInterface();
    ASSERT_NE(host.window(), nullptr);
    // A new window, made with the new palette.
    EXPECT_EQ(host.window()->getBackgroundColour(), juce::Colour(0xFF17191E));
    EXPECT_TRUE(host.window()->isVisible());
    EXPECT_EQ(host.window()->mainComponent().currentPage(), 7);
    EXPECT_TRUE(ui::palette().isDark);

    host.window()->setVisible(false);
    state.setTheme("light");
    host.rebuildInterface();
    EXPECT_EQ(host.window(), nullptr);
    EXPECT_FALSE(ui::palette().isDark);
}

}  // namespace
}  // namespace vmp
