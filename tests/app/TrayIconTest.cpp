// The tray menu as a model: what it shows and which state operation each
// item runs, without pixels or a panel.
#include "app/TrayIcon.h"

#include <gtest/gtest.h>

#include "engine/AudioEngine.h"
#include "i18n/Translation.h"
#include "tests/support/TemporaryPath.h"
#if JUCE_LINUX
#include "tests/support/ScopedEnvironmentVariable.h"
#endif

namespace vmp {
namespace {

// Builds the engine, then the state over a fresh temporary folder, then the tray, whose two
// callbacks only count how often "show" and "quit" were asked for.
class TrayIconTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.createDirectory());
        engine_ = std::make_unique<AudioEngine>();
        state_ = std::make_unique<AppState>(*engine_, folder_);
        // The two lambdas stand in for the window and the quit handling, so a test can see which
        // item ran without any real window.
        tray_ = std::make_unique<TrayIcon>(
            *state_, [this] { ++shown_; }, [this] { ++quits_; });
    }

    // Torn down in reverse order of creation, because the state is built over the engine and the
    // tray over the state; the folder goes last, once nothing uses it.
    void TearDown() override {
        tray_.reset();
        state_.reset();
        engine_.reset();
        folder_.deleteRecursively();
    }

    // The item with this German text, searched through the sub-menus.
    static const TrayMenuItem* find(const std::vector<TrayMenuItem>& items, const char* german) {
        // Compares against the translated text, so the search works in whichever language is
        // active. It is depth-first, and an item is checked before its own children.
        const auto text = vmp::translate(juce::String::fromUTF8(german));
        for (const auto& item : items) {
            if (item.text == text) return &item;
            if (const auto* inside = find(item.children, german)) return inside;
        }
        return nullptr;
    }

    const TrayMenuItem& item(const char* german) {
        // Rebuilds the menu on every call so that ticks show the current state; the returned
        // reference points into menu_ and is only valid until the next call.
        menu_ = tray_->buildMenu();
        const auto* found = find(menu_, german);
        if (found == nullptr) throw std::runtime_error(std::string("no menu item ") + german);
        return *found;
    }

#if JUCE_LINUX
    // No desktop session: the icon exists but no panel shows it.
    test::ScopedEnvironmentVariable noBus_{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent"};
#endif
    // Members are built in declaration order, so the JUCE GUI initialiser exists before SetUp
    // creates anything and is destroyed only after TearDown.
    juce::ScopedJuceInitialiser_GUI gui_;
    juce::File folder_ = test::uniqueTemporaryPath("vmp-tray");
    std::unique_ptr<AudioEngine> engine_;
    std::unique_ptr<AppState> state_;
    std::unique_ptr<TrayIcon> tray_;
    std::vector<TrayMenuItem> menu_;
    int shown_ = 0, quits_ = 0;
};

TEST_F(TrayIconTest, MenuListsTheQuickSwitchesInOrder) {
    const auto menu = tray_->buildMenu();
    using Kind = TrayMenuItem::Kind;
    // Nine top-level entries; index 6, the preset sub-menu, is read below.
    const std::vector<std::pair<Kind, juce::String>> expected{
        {Kind::Header, "Velmora Pro"},
        {Kind::Action, juce::String::fromUTF8("Fenster öffnen")},
        {Kind::Separator, {}},
        {Kind::Action, "Mikrofon stumm"},
        {Kind::Action, juce::String::fromUTF8("Mithören")},
        {Kind::Action, "An virtuelles Mikrofon senden"},
        {Kind::SubMenu, "Preset"},
        {Kind::Separator, {}},
        {Kind::Action, "Beenden"},
    };
    ASSERT_EQ(menu.size(), expected.size());
    for (std::size_t i = 0; i < menu.size(); ++i) {
        EXPECT_EQ(menu[i].kind, expected[i].first) << i;
        EXPECT_EQ(menu[i].text, expected[i].second) << i;
    }
    // Every preset, the current one ticked.
    const auto& presets = menu[6].children;
    // One child per stored preset, and exactly one of them is ticked.
    EXPECT_EQ(presets.size(), state_->presetStore().listPresets().size());
    int ticked = 0;
    for (const auto& preset : presets) ticked += preset.ticked ? 1 : 0;
    EXPECT_EQ(ticked, 1);
}

TEST_F(TrayIconTest, ItemsRunTheirStateOperations) {
    item("Fenster öffnen").action();
    EXPECT_EQ(shown_, 1);

    EXPECT_FALSE(item("Mikrofon stumm").ticked);
    item("Mikrofon stumm").action();
    EXPECT_TRUE(state_->params().input.mute);
    EXPECT_TRUE(state_->isModified());
    EXPECT_TRUE(item("Mikrofon stumm").ticked);
    item("Mikrofon stumm").action();
    EXPECT_FALSE(state_->params().input.mute);

    // Routing to the cable starts ticked; the action turns it off in both the stored setting and
    // the engine.
    EXPECT_TRUE(item("An virtuelles Mikrofon senden").ticked);
    item("An virtuelles Mikrofon senden").action();
    EXPECT_FALSE(state_->settings().getBoolValue("cableRouting", true));
    EXPECT_FALSE(engine_->isCableRouting());
    EXPECT_FALSE(item("An virtuelles Mikrofon senden").ticked);

    // Takes the last listed preset and asserts that it is not the current one, so that selecting
    // it is a real change.
    const auto other = state_->presetStore().listPresets().back();
    ASSERT_NE(other.name, state_->presetName());
    item(other.name.toRawUTF8()).action();
    EXPECT_EQ(state_->presetName(), other.name);
    EXPECT_TRUE(item(other.name.toRawUTF8()).ticked);

    item("Beenden").action();
    EXPECT_EQ(quits_, 1);
}

TEST_F(TrayIconTest, MonitoringStaysOffWhenTheMonitorIsTheCable) {
    // With the monitor output on the same device as the cable, the toggle must leave monitoring
    // off and unticked. After switching to another device, the same toggle turns it on.
    state_->settings().setValue("cableDevice", "Cable");
    state_->settings().setValue("monitorDevice", "Cable");
    item("Mithören").action();
    EXPECT_FALSE(engine_->isMonitoring());
    EXPECT_FALSE(item("Mithören").ticked);

    state_->settings().setValue("monitorDevice", "Headphones");
    item("Mithören").action();
    EXPECT_TRUE(engine_->isMonitoring());
    EXPECT_TRUE(item("Mithören").ticked);
}

}  // namespace
}  // namespace vmp
