// The virtual microphone page without devices: tiles from the engine's
// status (its demo mode stands in for an open cable), the sending switch,
// and the messages of operations that cannot succeed here.
#include "ui/pages/VirtualMicPage.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "tests/ui/main/UiTestSupport.h"

namespace vmp::ui {
namespace {

// This fixture has no audio server, so every operation that needs a device either fails with a
// warning or runs on the engine's demo input.
class VirtualMicPageTest : public test::StateWithInterface {
  protected:
    void SetUp() override {
        StateWithInterface::SetUp();
        page_ = std::make_unique<VirtualMicPage>(*state_);
        page_->onWarning = [this](const juce::String& title, const juce::String& message) {
            warnings_.emplace_back(title, message);
        };
        // A fixed non-zero size lets the page lay out its controls before the tests read or click
        // them.
        page_->setSize(1083, 803);
    }
    void TearDown() override {
        page_.reset();
        StateWithInterface::TearDown();
    }

    std::unique_ptr<VirtualMicPage> page_;
    std::vector<std::pair<juce::String, juce::String>> warnings_;
};

TEST_F(VirtualMicPageTest, TilesShowTheCableAndWhetherTheVoiceGoesThere) {
    const auto& colours = palette();
    // Before any input the engine reports no cable, so the output tile warns, the installed tile
    // is bad, and format and latency show a dash.
    page_->refresh();
    EXPECT_EQ(page_->outputTile().value(), "Nicht verbunden");
    EXPECT_EQ(page_->outputTile().dotColour(), colours.warn);
    EXPECT_EQ(page_->installedTile().dotColour(), colours.bad);
    EXPECT_EQ(page_->formatTile().value(), juce::String::fromUTF8("–"));
    EXPECT_EQ(page_->formatTile().dotColour(), colours.textMuted);
    EXPECT_EQ(page_->latencyTile().value(), juce::String::fromUTF8("–"));

    // Demo input makes the status report an open cable, so each tile switches to its good state.
    engine_->feedDemoInput(0.5);
    page_->refresh();
    EXPECT_EQ(page_->installedTile().value(), "Ja");
    EXPECT_EQ(page_->installedTile().dotColour(), colours.good);
    EXPECT_EQ(page_->outputTile().value(), "Aktiv");
    EXPECT_EQ(page_->formatTile().value(), juce::String::fromUTF8("48000 Hz · Stereo (Mono-Stimme)"));
    EXPECT_EQ(page_->formatTile().dotColour(), colours.good);
    EXPECT_TRUE(page_->latencyTile().value().endsWith(" ms"));
    // The latency dot is good below 30 ms and warn from 30 ms upward.
    EXPECT_EQ(page_->latencyTile().dotColour(),
              engine_->getStatus().latencyToCableMs < 30.0f ? colours.good : colours.warn);

    // Turning the switch off stops routing in the engine and also stores it; the output tile then
    // shows paused, and latency goes back to a dash.
    click(page_->sendingSwitch());
    page_->refresh();
    EXPECT_FALSE(engine_->isCableRouting());
    // The fallback is true, so this passes only if false was actually written.
    EXPECT_FALSE(state_->settings().getBoolValue("cableRouting", true));
    EXPECT_EQ(page_->outputTile().value(), "Pausiert");
    EXPECT_EQ(page_->outputTile().dotColour(), colours.warn);
    EXPECT_EQ(page_->latencyTile().value(), juce::String::fromUTF8("–"));
}

// The switch follows the state directly: no refresh is needed between setCableRouting and reading
// the toggle.
TEST_F(VirtualMicPageTest, TheSwitchFollowsTheStoredRouting) {
    EXPECT_TRUE(page_->sendingSwitch().getToggleState());
    state_->setCableRouting(false);
    EXPECT_FALSE(page_->sendingSwitch().getToggleState());
}

TEST_F(VirtualMicPageTest, RestoreIsOfferedOnlyWithARememberedMicrophone) {
    page_->refresh();
    EXPECT_FALSE(page_->restoreButton().isEnabled());
    // The refresh above asked the system; the fourteen in the loop do not, and the next refresh
    // after them is the fifteenth, so it asks again.
    state_->settings().setValue("prevDefaultMicId", "alsa_input.usb");
    for (int frame = 1; frame < 15; ++frame) page_->refresh();
    EXPECT_FALSE(page_->restoreButton().isEnabled());  // the system is asked every 15th frame only
    page_->refresh();
    EXPECT_TRUE(page_->restoreButton().isEnabled());
}

TEST_F(VirtualMicPageTest, RestoringWithoutARememberedMicrophoneWarns) {
    // A stored id plus one refresh enables the button; the value is then removed, so the click
    // finds nothing remembered.
    state_->settings().setValue("prevDefaultMicId", "gone");
    page_->refresh();
    state_->settings().removeValue("prevDefaultMicId");
    click(page_->restoreButton());
    ASSERT_EQ(warnings_.size(), 1u);
    EXPECT_EQ(warnings_[0].first, "Standardmikrofon");
    EXPECT_EQ(warnings_[0].second,
              juce::String::fromUTF8("Es wurde kein früheres Standardmikrofon gespeichert."));
    EXPECT_FALSE(page_->restoreButton().isEnabled());  // the page refreshed
}

// No cable exists here, so connecting can only fail; the message differs between Linux and other
// systems.
TEST_F(VirtualMicPageTest, ConnectingWithoutAnyCableWarnsAndChangesNothing) {
    state_->setCableRouting(false);
    click(page_->connectButton());
    ASSERT_EQ(warnings_.size(), 1u);
    EXPECT_EQ(warnings_[0].first, "Virtuelles Mikrofon");
#if JUCE_LINUX
    const char* expected =
        "Kein virtuelles Kabel gefunden. Bitte zuerst \"Virtuelles Kabel einrichten\" klicken.";
#else
    const char* expected = "Kein VB-CABLE gefunden. Bitte zuerst installieren und den PC neu starten.";
#endif
    EXPECT_EQ(warnings_[0].second, juce::String::fromUTF8(expected));
    // A failed connect leaves the device empty and keeps the stored routing off, so the switch
    // stays off as well.
    EXPECT_EQ(state_->cableDevice(), "");
    EXPECT_FALSE(state_->settings().getBoolValue("cableRouting", true));
    EXPECT_FALSE(page_->sendingSwitch().getToggleState());
}

// The long guide texts must match the dictionary letter for letter.
TEST_F(VirtualMicPageTest, EveryGuideLineHasItsEnglish) {
    // With English active, a line that is missing from the dictionary would come back unchanged
    // from translate and fail the check below.
    setLanguage("en");
    for (const auto* hint : {&page_->setupHint(), &page_->programsHint()}) {
        const auto lines = juce::StringArray::fromLines(hint->getText());
        // Each hint spans at least four lines, so an empty or single-line text cannot pass.
        EXPECT_GE(lines.size(), 4);
        for (const auto& line : lines) EXPECT_NE(vmp::translate(line), line) << line;
    }
}

}  // namespace
}  // namespace vmp::ui
