// The presets page without any window: the list and its marking, summary and
// details, loading, the layout and the rule rows of the program card.
#include "ui/pages/PresetsPage.h"

#include <gtest/gtest.h>

#include <functional>

#include "chain/FactoryPresets.h"
#include "tests/ui/main/UiTestSupport.h"
#include "tests/ui/pages/PresetsPageTestSupport.h"
#include "ui/main/PageFactory.h"
#include "ui/pages/PresetsPageProgramCard.h"

namespace vmp::ui {
namespace {

// The details text while no row is selected.
const juce::String kHint =
    juce::String::fromUTF8("Preset in der Liste auswählen (Doppelklick lädt es sofort).");

class PresetsPageTest : public test::StateWithInterface {
  protected:
    void TearDown() override {
        page_.reset();
        StateWithInterface::TearDown();
    }

    // The page is made on first use, so presets saved earlier in a test are in its list; resetting
    // page_ makes the next call build a new page from the stored state.
    PresetsPage& page() {
        if (page_ == nullptr) {
            page_ = std::make_unique<PresetsPage>(*state_);
            page_->setSize(1083, 803);
        }
        return *page_;
    }

    int rowOf(const juce::String& name) {
        const int row = test::rowNamed(page().entries(), name);
        // A missing name is reported but the test goes on, with -1 as the row.
        EXPECT_GE(row, 0) << "no row " << name;
        return row;
    }

    void saveUserPreset(const juce::String& name, const juce::String& description,
                        const ChainParams& params) {
        ASSERT_TRUE(state_->presetStore().saveUserPreset(name, description, params).wasOk());
    }

    // Pixels of one row, painted by the list's model, that are the accent colour.
    int accentPixels(int row, bool selected) {
        // Cleared and then filled with the panel colour, so only the model's painting can produce
        // accent pixels.
        juce::Image image(juce::Image::ARGB, 500, 46, true);
        {
            juce::Graphics g(image);
            g.fillAll(palette().panel);
            page().list().getModel()->paintListBoxItem(row, g, image.getWidth(), image.getHeight(), selected);
        }
        int count = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x) count += image.getPixelAt(x, y) == palette().accent;
        return count;
    }

    std::unique_ptr<PresetsPage> page_;
};

TEST_F(PresetsPageTest, IsThePageAtIndexSeven) {
    EXPECT_NE(dynamic_cast<PresetsPage*>(createPage(7, *state_, online()).get()), nullptr);
}

TEST_F(PresetsPageTest, ListsFactoryPresetsFirstThenTheUserPresets) {
    saveUserPreset("Aaa", "", defaultChainParams());
    const auto& entries = page().entries();
    // Every factory preset plus the one user preset.
    ASSERT_EQ(entries.size(), factoryPresets().size() + 1);
    EXPECT_TRUE(entries.front().isFactory);
    // "Aaa" would sort before most names, yet it comes after all factory presets.
    EXPECT_EQ(entries.back().name, "Aaa") << "after every factory preset, whatever its name";
    EXPECT_FALSE(entries.back().isFactory);
    EXPECT_EQ(page().list().getModel()->getNumRows(), static_cast<int>(entries.size()));
}

TEST_F(PresetsPageTest, SummaryNamesTheActivePresetAndWhetherItWasChanged) {
    EXPECT_EQ(page().summaryLabel().text(), "Aktiv: Natural Studio");
    state_->editParams([](ChainParams& p) { p.output.gainDb = 1.0f; });
    // Two spaces separate the name from the marker.
    EXPECT_EQ(page().summaryLabel().text(), juce::String::fromUTF8("Aktiv: Natural Studio  (geändert)"));
    setLanguage("en");
    // The summary follows the language at once, without a new page.
    EXPECT_EQ(page().summaryLabel().text(), "Active: Natural Studio  (modified)");
}

TEST_F(PresetsPageTest, DetailsDescribeTheSelectionAndOnlyUserPresetsCanBeDeleted) {
    saveUserPreset("Warm", "Weich und nah", test::keyValuesExample());
    EXPECT_EQ(page().detailsLabel().getText(), kHint);
    EXPECT_FALSE(page().deleteButton().isEnabled());

    page().list().selectRow(rowOf("Warm"));
    // The key-values example as the details show it: ratio "3.0:1", dB values with one decimal,
    // the high-pass in whole Hz.
    const auto keyValues = juce::String::fromUTF8(
        "Kompressor 3.0:1 ab -18.0 dB  ·  Präsenz 2.5 dB  ·  Wärme 1.0 dB  ·  Bass 0.0 dB  ·  Hochpass 80 "
        "Hz");
    EXPECT_EQ(page().detailsLabel().getText(),
              "Weich und nah\n\n" + keyValues +
                  juce::String::fromUTF8(
                      "\nDein Eingangspegel und die smarten Regler bleiben beim Laden erhalten."));
    EXPECT_TRUE(page().deleteButton().isEnabled());
    setLanguage("en");
    // Only a part is checked; the English text is taken from the label through the translation.
    EXPECT_TRUE(vmp::translate(page().detailsLabel().getText())
                    .contains(juce::String::fromUTF8("Compressor 3.0:1 from -18.0 dB  ·  Presence 2.5 dB  ·  "
                                                     "Warmth 1.0 dB  ·  Bass 0.0 dB  ·  High-pass 80 Hz")));

    // Row 0 is a factory preset, since the list begins with them.
    page().list().selectRow(0);
    EXPECT_FALSE(page().deleteButton().isEnabled()) << "a factory preset";
    page().list().deselectAllRows();
    EXPECT_EQ(page().detailsLabel().getText(), kHint);
}

TEST_F(PresetsPageTest, LoadAndDoubleClickApplyTheSelectedRow) {
    // A click count of 2 on the list, handed straight to the model, so no window or real mouse is
    // needed.
    const auto doubleClick = [](PresetsPage& page, int row) {
        auto& list = page.list();
        const auto now = juce::Time::getCurrentTime();
        const juce::MouseEvent event(juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f,
                                     0.0f, 0.0f, 0.0f, &list, &list, now, {}, now, 2, false);
        list.getModel()->listBoxItemDoubleClicked(row, event);
    };
    const std::pair<const char*, std::function<void(PresetsPage&, int)>> ways[] = {
        {"Laden", [](PresetsPage& page, int) { click(page.loadButton()); }},
        {"double click", doubleClick},
    };
    for (const auto& [way, act] : ways) {
        // Each way loads a different preset, so a way that did nothing would keep the previous
        // name and fail.
        const int row = rowOf(way == ways[0].first ? "Podcast Professional" : "Gaming Pro");
        const PresetInfo entry = page().entries()[static_cast<size_t>(row)];
        // The edit beforehand makes the state modified, so a false isModified below shows the load
        // replaced it.
        state_->editParams([](ChainParams& p) { p.output.gainDb = -3.0f; });
        page().list().selectRow(row);
        act(page(), row);
        // 50 ms of the message loop for anything the load posts.
        juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
        EXPECT_EQ(state_->presetName(), entry.name) << way;
        EXPECT_FALSE(state_->isModified()) << way;
        EXPECT_EQ(state_->params().comp, entry.params.comp) << way;
        EXPECT_EQ(page().currentName(), entry.name) << way;
    }
}

TEST_F(PresetsPageTest, TheActiveRowIsStarredInTheAccentEvenWhenAnotherIsSelected) {
    const int active = rowOf("Natural Studio");
    // The row after the active one is selected, so the active row is painted unselected.
    const int other = active + 1;
    page().list().selectRow(other);
    // The star of the active row gives more than 40 accent pixels; the selected row that is not
    // active has none.
    EXPECT_GT(accentPixels(active, false), 40);
    EXPECT_EQ(accentPixels(other, true), 0);
}

TEST_F(PresetsPageTest, KeepsItsLayoutAtEveryWidth) {
    for (const int width : {700, 1040, 1400}) {
        // The content height stays 1052; the list is half the width up to 520: 700 gives 350, 1040
        // and 1400 give 520.
        EXPECT_EQ(page().contentHeightFor(width), 1052) << width;
        const int listWidth = std::min(width / 2, 520);
        EXPECT_EQ(page().list().getBounds(), juce::Rectangle<int>(20, 20, listWidth, 648)) << width;
        // The card spans the width less 20 on each side and starts at 684 = 20 + 648 + 16.
        EXPECT_EQ(page().programCard().getBounds(), juce::Rectangle<int>(20, 684, width - 40, 348)) << width;
        // The load and paste buttons keep their bounds at every width.
        EXPECT_EQ(page().loadButton().getBounds(), juce::Rectangle<int>(16, 112, 180, 36)) << width;
        EXPECT_EQ(page().pasteButton().getBounds(), juce::Rectangle<int>(16, 296, 370, 36)) << width;
    }
}

TEST_F(PresetsPageTest, RuleRowsAreStoredWithoutTrailingEmptyRowsAndShownAgain) {
    auto& card = page().programCard();
    // Synchronous notifications make the card store each change before the next line.
    const auto fill = [&card](int row, const juce::String& process, int presetItem) {
        card.row(row).process.setText(process, juce::sendNotificationSync);
        card.row(row).preset.setSelectedItemIndex(presetItem, juce::sendNotificationSync);
    };
    // Stored trimmed and in lower case, as "discord.exe".
    fill(0, " Discord.EXE ", 1);
    fill(1, "obs", 2);
    fill(3, "steam", 3);
    // Only row 0 is switched on; rows 1 and 3 stay off.
    click(card.row(0).enabled);

    const auto rules = state_->loadAppRules();
    // Rows 0, 1 and 3 are filled: the empty row 2 stays because row 3 follows, the empty row 4 at
    // the end is dropped.
    ASSERT_EQ(rules.size(), 4u) << "the empty third row stays, the fifth goes";
    EXPECT_TRUE(rules[0].enabled);
    EXPECT_FALSE(rules[1].enabled);
    EXPECT_EQ(rules[0].process, "discord.exe");
    EXPECT_EQ(rules[0].preset, page().entries()[1].name);
    EXPECT_EQ(rules[2].process, "");
    EXPECT_EQ(rules[2].preset, "");
    EXPECT_EQ(rules[3].preset, page().entries()[3].name);

    // A new page reads the stored rules back into the card.
    page_.reset();
    auto& shown = page().programCard();
    EXPECT_EQ(shown.row(0).process.getText(), "discord.exe");
    EXPECT_TRUE(shown.row(0).enabled.getToggleState());
    EXPECT_EQ(shown.row(3).preset.getText(), page().entries()[3].name);
    // A rule without a preset shows no selected item (id 0).
    EXPECT_EQ(shown.row(2).preset.getSelectedId(), 0);
    EXPECT_EQ(shown.row(4).process.getText(), "");
    // Each row's preset menu offers every entry, even in a row without a rule.
    EXPECT_EQ(shown.row(4).preset.getNumItems(), static_cast<int>(page().entries().size()));
}

TEST_F(PresetsPageTest, TheSwitchIsStoredAndTheStatusFollowsIt) {
    auto& card = page().programCard();
    page().refresh();
    EXPECT_EQ(card.statusLabel().text(), "Automatisches Umschalten ist aus.");
    click(card.autoSwitch());
    // The switch is stored in the settings under "appAutoSwitch".
    EXPECT_TRUE(state_->settings().getBoolValue("appAutoSwitch", false));
    page().refresh();
    // Switched on while no rule's program runs, the status says it waits.
    EXPECT_EQ(card.statusLabel().text(),
              juce::String::fromUTF8("Wartet – keines der Programme läuft gerade."));
    click(card.autoSwitch());
    page().refresh();
    EXPECT_EQ(card.statusLabel().text(), "Automatisches Umschalten ist aus.");
}

}  // namespace
}  // namespace vmp::ui
