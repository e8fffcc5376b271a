// The settings page: what each control stores and hands on, the initial
// selections, the engine combos and the autostart entry.
#include "ui/pages/SettingsPage.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "engine/AudioEngine.h"
#include "platform/Autostart.h"
#include "tests/support/ScopedEnvironmentVariable.h"
#include "tests/support/TemporaryPath.h"
#include "tests/ui/controls/ControlTestSupport.h"
#include "tests/ui/main/UiTestSupport.h"
#include "ui/main/RebuildHook.h"

namespace vmp::ui {
namespace {

using test::findChild;

// The time is samples / 48 ms, to one decimal: 128 gives 2.666…, shown as 2.7, and 480 gives
// exactly 10.0.
TEST(BufferItemText, GivesTheSizeAndItsTimeAt48kHz) {
    const std::pair<int, const char*> cases[] = {
        {128, "128 Samples (2.7 ms bei 48 kHz)"},  {256, "256 Samples (5.3 ms bei 48 kHz)"},
        {480, "480 Samples (10.0 ms bei 48 kHz)"}, {512, "512 Samples (10.7 ms bei 48 kHz)"},
        {960, "960 Samples (20.0 ms bei 48 kHz)"}, {1024, "1024 Samples (21.3 ms bei 48 kHz)"},
    };
    for (const auto& [samples, text] : cases) EXPECT_EQ(bufferItemText(samples), text) << samples;
}

class SettingsPageTest : public test::StateLookTest {
  protected:
    SettingsPageTest() {
        // The hook counts rebuilds for the whole test, and the destructor removes it once the page
        // is gone.
        setRebuildInterfaceHook([this] { ++rebuilds_; });
    }
    ~SettingsPageTest() override {
        page_.reset();
        setRebuildInterfaceHook({});
    }

    // The page is built on first use. Tests reset page_ to get a new page that reads the state
    // again.
    SettingsPage& page() {
        if (page_ == nullptr) {
            page_ = std::make_unique<SettingsPage>(*state_);
            page_->setSize(1083, 803);
        }
        return *page_;
    }

    // The combo that offers this item text.
    juce::ComboBox& combo(const juce::String& itemText) {
        auto* box = findChild<juce::ComboBox>(page(), [&itemText](juce::ComboBox& candidate) {
            for (int i = 0; i < candidate.getNumItems(); ++i)
                if (candidate.getItemText(i) == itemText) return true;
            return false;
        });
        if (box == nullptr) throw std::runtime_error("no combo offers " + itemText.toStdString());
        return *box;
    }

    juce::Button& button(const juce::String& text) {
        auto* found = findChild<juce::Button>(
            page(), [&text](juce::Button& candidate) { return candidate.getButtonText() == text; });
        if (found == nullptr) throw std::runtime_error("no button " + text.toStdString());
        return *found;
    }

    juce::String setting(const char* key) { return state_->settings().getValue(key); }

    // Fifty milliseconds of dispatch delivers what the page posted, such as rebuilds and queued
    // clicks.
    void runMessageLoop() { juce::MessageManager::getInstance()->runDispatchLoopUntil(50); }

    std::unique_ptr<SettingsPage> page_;
    int rebuilds_ = 0;
};

TEST_F(SettingsPageTest, ChoosingALanguageStoresItSwitchesAtOnceAndRebuilds) {
    auto& box = combo("English");
    // Synchronous notification runs the change handler before setSelectedId returns.
    box.setSelectedId(2, juce::sendNotificationSync);
    EXPECT_EQ(setting("language"), "en");
    EXPECT_TRUE(isEnglish()) << "the dictionary is on before the rebuild";
    // The language switches inside the handler, but the rebuild only runs once the loop turns.
    EXPECT_EQ(rebuilds_, 0) << "the rebuild is posted, not run inside the handler";
    runMessageLoop();
    EXPECT_EQ(rebuilds_, 1);

    box.setSelectedId(1, juce::sendNotificationSync);
    EXPECT_EQ(setting("language"), "de");
    EXPECT_FALSE(isEnglish());
    runMessageLoop();
    EXPECT_EQ(rebuilds_, 2);
}

TEST_F(SettingsPageTest, ChoosingAThemeStoresItsValueAndRebuilds) {
    // Item ids 2, 3 and 1 map to "dark", "system" and "light", and each choice adds one rebuild.
    const std::pair<int, const char*> cases[] = {{2, "dark"}, {3, "system"}, {1, "light"}};
    int expectedRebuilds = 0;
    for (const auto& [id, value] : cases) {
        combo("Dunkel").setSelectedId(id, juce::sendNotificationSync);
        EXPECT_EQ(setting("theme"), value);
        runMessageLoop();
        EXPECT_EQ(rebuilds_, ++expectedRebuilds) << value;
    }
}

TEST_F(SettingsPageTest, TheStoredThemeIsSelectedAndOnlyExactValuesCount) {
    const std::pair<const char*, int> cases[] = {
        {"dark", 2}, {"system", 3}, {"light", 1}, {"Dark", 1}, {"", 1}};
    for (const auto& [stored, id] : cases) {
        state_->setTheme(stored);
        // A new page is built for each stored value, since the selection is read when the page is
        // made.
        page_.reset();
        EXPECT_EQ(combo("Dunkel").getSelectedId(), id) << stored;
    }
}

TEST_F(SettingsPageTest, SwatchAndDefaultStoreTheAccentAfterTheHandlerAndRebuild) {
    // The swatch is found by its opaque colour, and the stored form is "#0EA5A4".
    auto* teal = findChild<SettingsPage::Swatch>(
        page(), [](SettingsPage::Swatch& swatch) { return swatch.colour() == juce::Colour(0xFF0EA5A4); });
    ASSERT_NE(teal, nullptr);
    teal->triggerClick();
    // The value is stored only once the loop runs, after the click handler.
    runMessageLoop();
    EXPECT_EQ(setting("accentColour"), "#0EA5A4");
    EXPECT_EQ(rebuilds_, 1);

    // A new page marks the swatch of the stored accent as selected.
    page_.reset();
    const auto selected = findChild<SettingsPage::Swatch>(
        page(), [](SettingsPage::Swatch& swatch) { return swatch.isSelected(); });
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(selected->colour(), juce::Colour(0xFF0EA5A4));

    button("Standard").triggerClick();
    runMessageLoop();
    // "Standard" clears the stored accent to an empty string.
    EXPECT_EQ(setting("accentColour"), "");
    EXPECT_EQ(rebuilds_, 2);
}

TEST_F(SettingsPageTest, ModeComboSetsTheModeAndFollowsItsChangesElsewhere) {
    auto& box = combo(juce::String::fromUTF8("Studio-Modus – zusätzlich Signalweg und Expertenansichten"));
    // The item id is the mode plus one, so id 3 sets mode 2.
    box.setSelectedId(3, juce::sendNotificationSync);
    EXPECT_EQ(state_->uiMode(), 2);
    // The mode is changed on the state alone, and the existing combo follows with id 1 without
    // being rebuilt.
    state_->setUiMode(0);
    EXPECT_EQ(box.getSelectedId(), 1);
}

TEST_F(SettingsPageTest, CloseToTrayStartsOnAndStoresTheToggle) {
    auto& toggle = button(juce::String::fromUTF8("Beim Schließen im Hintergrund weiterlaufen"));
    EXPECT_TRUE(toggle.getToggleState());
    toggle.triggerClick();
    runMessageLoop();
    // The setting is read with true as its default, so false proves that a value was written.
    EXPECT_FALSE(state_->settings().getBoolValue("closeToTray", true));
}

TEST_F(SettingsPageTest, EngineCombosShowTheWantedFormatAndWriteBothValues) {
    // 32000 Hz has no item, while 480 is among the buffer sizes.
    state_->setAudioFormat(32000.0, 480);
    auto& rate = combo("48000 Hz");
    auto& buffer = combo(bufferItemText(128));
    // Id 0 means no selection.
    EXPECT_EQ(rate.getSelectedId(), 0) << "no item for 32000 Hz";
    // Buffer items use the sample count as their id.
    EXPECT_EQ(buffer.getSelectedId(), 480);
    EXPECT_EQ(buffer.getText(), "480 Samples (10.0 ms bei 48 kHz)");

    // With no rate selected, a new buffer size is kept in the combo only.
    buffer.setSelectedId(256, juce::sendNotificationSync);
    EXPECT_EQ(engine_->wantedBufferSize(), 480) << "nothing is written while the rate has no selection";
    // Choosing a rate writes the rate and the buffer size waiting in its combo, and stores the
    // size as a setting.
    rate.setSelectedId(48000, juce::sendNotificationSync);
    EXPECT_EQ(engine_->wantedSampleRate(), 48000.0);
    EXPECT_EQ(engine_->wantedBufferSize(), 256);
    EXPECT_EQ(setting("bufferSize"), "256");
}

TEST_F(SettingsPageTest, DeviceTypeComboOffersTheEngineTypesAndShowsTheCurrentOne) {
    const auto types = engine_->listDeviceTypes();
    ASSERT_FALSE(types.isEmpty());
    // The combo is found by the engine's first device type.
    auto& box = combo(types[0]);
    EXPECT_EQ(box.getText(), engine_->deviceType());
}

TEST_F(SettingsPageTest, TheVersionLineNamesProgramAndFrameworkVersions) {
    auto* line = findChild<juce::Label>(page(), [](juce::Label& label) {
        return label.getText().startsWith("Velmora Pro ");
    });
    ASSERT_NE(line, nullptr);
    // The last words name the computer as the platform calls it ("PC" on Windows).
    EXPECT_TRUE(line->getText().startsWith("Velmora Pro 1.1.0" + juce::String::fromUTF8("  ·  ") +
                                           juce::SystemStats::getJUCEVersion() +
                                           juce::String::fromUTF8("  ·  Audio wird nur lokal auf diesem ")))
        << line->getText();
}

#if JUCE_LINUX
// The autostart entry lives under XDG_CONFIG_HOME: a folder of the test's own.
class SettingsPageAutostartTest : public SettingsPageTest {
  protected:
    // Members are built in the order they are declared, so config_ exists before configHome_ reads
    // its path. After the destructor body, configHome_ restores the variable before config_ itself
    // goes.
    SettingsPageAutostartTest() { config_.createDirectory(); }
    ~SettingsPageAutostartTest() override { config_.deleteRecursively(); }

    juce::File config_ = vmp::test::uniqueTemporaryPath("vmp-config");
    vmp::test::ScopedEnvironmentVariable configHome_{"XDG_CONFIG_HOME", config_.getFullPathName().toRawUTF8()};
};

TEST_F(SettingsPageAutostartTest, ToggleWritesAndRemovesTheSessionEntry) {
    // The entry is expected under XDG_CONFIG_HOME, in "autostart/velmora-pro.desktop".
    const auto entry = config_.getChildFile("autostart").getChildFile("velmora-pro.desktop");
    auto& toggle = button("Beim Anmelden starten (im Tray)");
    EXPECT_FALSE(toggle.getToggleState());

    toggle.triggerClick();
    runMessageLoop();
    EXPECT_TRUE(entry.existsAsFile());
    EXPECT_TRUE(isAutostartEnabled());
    EXPECT_TRUE(toggle.getToggleState());

    // A new page takes its toggle state from the entry on disk.
    page_.reset();
    auto& rebuilt = button("Beim Anmelden starten (im Tray)");
    EXPECT_TRUE(rebuilt.getToggleState()) << "a new page reads the entry";
    rebuilt.triggerClick();
    runMessageLoop();
    EXPECT_FALSE(entry.exists());
    EXPECT_FALSE(rebuilt.getToggleState());
}
#endif

}  // namespace
}  // namespace vmp::ui
