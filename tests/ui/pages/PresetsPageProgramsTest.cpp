// The program card of the presets page against real processes: copies of
// sleep under names of the test's own choosing.
#include <gtest/gtest.h>

#include <memory>

#include "tests/support/NamedProgram.h"
#include "tests/ui/main/UiTestSupport.h"
#include "ui/pages/PresetsPage.h"
#include "ui/pages/PresetsPageProgramCard.h"

namespace vmp::ui {
namespace {

class PresetsPagePrograms : public test::StateWithInterface {
  protected:
    void SetUp() override {
        StateWithInterface::SetUp();
        page_ = std::make_unique<PresetsPage>(*state_);
        // The same size as the page tests without processes use.
        page_->setSize(1083, 803);
    }

    void TearDown() override {
        // The page refers to the state, so it is destroyed before the base tears the state down.
        page_.reset();
        StateWithInterface::TearDown();
    }

    PresetsPage::ProgramCard& card() { return page_->programCard(); }

    std::unique_ptr<PresetsPage> page_;
};

TEST_F(PresetsPagePrograms, ARuleMadeInTheCardSwitchesWhileItsProgramRuns) {
    // A copy of sleep runs under this name, so the process list contains it.
    auto program = vmp::test::startNamedProgram(folder_, "vmp-page-chat");
    ASSERT_NE(program, nullptr);
    // Preset item 2 of a row's menu is entries()[2], so this is the name the rule should switch
    // to.
    const juce::String preset = page_->entries()[2].name;

    auto& row = card().row(0);
    click(row.enabled);
    // Typed in mixed case; the active program is reported in lower case, as rules store process
    // names in lower case.
    row.process.setText("VMP-Page-Chat", juce::sendNotificationSync);
    row.preset.setSelectedItemIndex(2, juce::sendNotificationSync);
    EXPECT_EQ(state_->presetName(), "Natural Studio") << "nothing switches while the switch is off";
    // Only switching the card's automatic switch on lets the rule act; the switch happens at once,
    // without waiting for a timer.
    click(card().autoSwitch());
    EXPECT_EQ(state_->activeProgram(), "vmp-page-chat");
    EXPECT_EQ(state_->presetName(), preset);
    page_->refresh();
    EXPECT_EQ(card().statusLabel().text(),
              juce::String::fromUTF8("Aktiv: vmp-page-chat läuft → Preset \"") + preset + "\"");

    program->terminate();
    // Runs the process check at once; with the program gone the preset goes back to "Natural
    // Studio".
    state_->checkProgramProfiles();
    EXPECT_EQ(state_->presetName(), "Natural Studio");
    page_->refresh();
    EXPECT_EQ(card().statusLabel().text(),
              juce::String::fromUTF8("Wartet – keines der Programme läuft gerade."));
}

TEST_F(PresetsPagePrograms, TheRunningProgramsMenuOffersTheProgramAndFillsTheRow) {
    auto program = vmp::test::startNamedProgram(folder_, "vmp-page-stream");
    ASSERT_NE(program, nullptr);
    int offered = 0;
    // Replaces the popup: the hook takes the id of the item whose text is the program's name (0
    // when there is none) and chooses it.
    card().onMenu = [&offered](juce::PopupMenu menu, juce::Component&, std::function<void(int)> chosen) {
        for (juce::PopupMenu::MenuItemIterator item(menu); item.next();)
            if (item.getItem().text == "vmp-page-stream") offered = item.getItem().itemID;
        chosen(offered);
    };
    auto& row = card().row(1);
    click(row.running);
    EXPECT_GT(offered, 0);
    EXPECT_EQ(row.process.getText(), "vmp-page-stream");
    EXPECT_TRUE(row.enabled.getToggleState());
    const auto rules = state_->loadAppRules();
    // Row 1 was filled, so the still empty row 0 is stored before it.
    ASSERT_EQ(rules.size(), 2u) << "the first, empty row stays before it";
    EXPECT_EQ(rules[1].process, "vmp-page-stream");
    EXPECT_TRUE(rules[1].enabled);
}

}  // namespace
}  // namespace vmp::ui
