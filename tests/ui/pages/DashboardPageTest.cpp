// The dashboard page on a real engine and AppState: its controls reach the
// parameters, parameters reach the controls, and the tiles and diagnostics
// follow the engine.
#include "ui/pages/DashboardPage.h"

#include "engine/AudioEngine.h"
#include "tests/ui/controls/ControlTestSupport.h"
#include "tests/ui/main/UiTestSupport.h"
#include "ui/main/PageTable.h"

namespace vmp::ui {
namespace {

using test::mouseAt;

// Each test builds a fresh page on the fixture's state. It is destroyed before the base teardown
// because it refers to that state.
class DashboardPageTest : public test::StateWithInterface {
  protected:
    void SetUp() override {
        StateWithInterface::SetUp();
        page_ = std::make_unique<DashboardPage>(*state_);
    }
    void TearDown() override {
        page_.reset();
        StateWithInterface::TearDown();
    }

    std::unique_ptr<DashboardPage> page_;
};

TEST_F(DashboardPageTest, NoiseComboWritesEngineAndLevel) {
    struct Case {
        int id, engineBefore, levelBefore, engine, level;
    };
    // Id 1 switches the noise off (level 0) and keeps whatever engine was set. Every other id
    // fixes both engine and level, whatever came before: 2 gives 1/1, 4 gives 1/3, 6 gives 0/2 and
    // 7 gives 0/3.
    const Case cases[] = {
        {4, 0, 1, 1, 3},  // neural, strong
        {1, 1, 2, 1, 0},  // off keeps the engine
        {1, 0, 2, 0, 0}, {2, 0, 3, 1, 1}, {6, 1, 1, 0, 2}, {7, 1, 0, 0, 3},
    };
    for (const auto& c : cases) {
        // The values before are written first, so each combo change starts from a known engine and
        // level.
        state_->editParams([&c](ChainParams& p) {
            p.noise.engine = c.engineBefore;
            p.noise.level = c.levelBefore;
        });
        page_->noiseCombo().setSelectedId(c.id, juce::sendNotificationSync);
        EXPECT_EQ(state_->params().noise.engine, c.engine) << "id " << c.id;
        EXPECT_EQ(state_->params().noise.level, c.level) << "id " << c.id;
    }
}

TEST_F(DashboardPageTest, NoiseComboShowsTheParameters) {
    struct Case {
        int engine, level, id;
    };
    // This is the reverse of the mapping above. Level 0 shows id 1 for either engine, and every
    // other engine/level pair has its own id.
    const Case cases[] = {{0, 2, 6}, {1, 0, 1}, {0, 0, 1}, {1, 3, 4}, {0, 1, 5}, {1, 1, 2}};
    for (const auto& c : cases) {
        state_->editParams([&c](ChainParams& p) {
            p.noise.engine = c.engine;
            p.noise.level = c.level;
        });
        EXPECT_EQ(page_->noiseCombo().getSelectedId(), c.id) << c.engine << "/" << c.level;
    }
    // The last case leaves engine 1 at level 1, and the combo's text is taken from that pair.
    EXPECT_EQ(page_->noiseCombo().getText(), juce::String::fromUTF8("KI · Leicht"));
}

TEST_F(DashboardPageTest, VoiceActivationSwitchSetsModeAndRange) {
    struct Case {
        bool enabledBefore;
        int modeBefore;
        float rangeBefore;
        bool shownBefore;
        int mode;
        float range;
    };
    // The switch shows on only for mode 1. A click flips the mode and enables the gate in every
    // case. Switching off caps the range at 18 dB, and switching on opens it to 90 dB.
    const Case cases[] = {
        {true, 1, 90.0f, true, 0, 18.0f},    // off: the range shrinks to 18
        {true, 1, 10.0f, true, 0, 10.0f},    // off: a smaller range stays
        {true, 0, 12.0f, false, 1, 90.0f},   // on: full range
        {false, 1, 90.0f, false, 1, 90.0f},  // a disabled gate is switched on too
    };
    for (const auto& c : cases) {
        state_->editParams([&c](ChainParams& p) {
            p.gate.enabled = c.enabledBefore;
            p.gate.mode = c.modeBefore;
            p.gate.rangeDb = c.rangeBefore;
        });
        auto& toggle = page_->voiceActivationSwitch();
        // The starting state is asserted so that a wrong display stops the case before the click.
        ASSERT_EQ(toggle.getToggleState(), c.shownBefore) << c.modeBefore << " " << c.rangeBefore;
        click(toggle);
        const auto& gate = state_->params().gate;
        EXPECT_TRUE(gate.enabled);
        EXPECT_EQ(gate.mode, c.mode) << c.modeBefore << " " << c.rangeBefore;
        EXPECT_FLOAT_EQ(gate.rangeDb, c.range) << c.modeBefore << " " << c.rangeBefore;
        EXPECT_EQ(toggle.getToggleState(), c.mode == 1);
    }
}

TEST_F(DashboardPageTest, MacroKnobsReachTheParametersAndFollowThem) {
    for (int i = 0; i < DashboardPage::kMacroKnobs; ++i) {
        // The knobs get 11, 22, and so on up to 88, so that each macro can be told apart.
        const double value = 11.0 * (i + 1);
        page_->macroKnob(i).slider().setValue(value, juce::sendNotificationSync);
        const MacroValues macros = macroValues(state_->params());
        EXPECT_FLOAT_EQ(macros[static_cast<std::size_t>(i)], static_cast<float>(value)) << "knob " << i;
        // The knobs before keep what was set on them.
        if (i > 0) {
            EXPECT_FLOAT_EQ(macros[static_cast<std::size_t>(i - 1)], static_cast<float>(11.0 * i));
        }
    }
    // The opposite direction: the parameters feed the knobs. Warmth maps to knob 0 and output to
    // knob 7.
    state_->editParams([](ChainParams& p) {
        p.macros.warmth = 3.0f;
        p.macros.output = 97.0f;
    });
    EXPECT_DOUBLE_EQ(page_->macroKnob(0).slider().getValue(), 3.0);
    EXPECT_DOUBLE_EQ(page_->macroKnob(7).slider().getValue(), 97.0);
    EXPECT_DOUBLE_EQ(page_->macroKnob(0).defaultValue(), 50.0);
}

TEST_F(DashboardPageTest, DraggingTheActivationThresholdWritesTheGateThreshold) {
    // A page width of 1093 leaves the meter 1043 px wide, as the assertion checks.
    page_->setSize(1093, 803);
    auto& meter = page_->activationMeter();
    const float width = static_cast<float>(meter.getWidth());
    ASSERT_EQ(meter.getWidth(), 1083 - 40);
    meter.mouseDown(mouseAt(meter, {width / 2.0f, 20.0f}));
    const float middle = state_->params().gate.thresholdDb;
    // The checks fit a linear map across the width from -80 dB at the left to 0 dB at the right.
    // The middle gives -40, and a quarter of the width gives -80 + 0.25 · 80 = -60.
    EXPECT_NEAR(middle, -40.0f, 0.5f);
    const std::pair<float, float> drags[] = {{0.0f, -80.0f}, {width, 0.0f}, {width * 0.25f, -60.0f}};
    for (const auto& [x, expected] : drags) {
        meter.mouseDrag(mouseAt(meter, {x, 20.0f}));
        EXPECT_NEAR(state_->params().gate.thresholdDb, expected, 0.5f) << x;
        // The meter's own threshold follows the drag exactly, not only to within the tolerance.
        EXPECT_FLOAT_EQ(state_->params().gate.thresholdDb, meter.threshold()) << x;
    }
    meter.mouseUp(mouseAt(meter, {width * 0.25f, 20.0f}));
    // After the drag ends, a refresh reads the parameter back into the meter.
    page_->refresh();
    EXPECT_FLOAT_EQ(meter.threshold(), state_->params().gate.thresholdDb);
}

TEST_F(DashboardPageTest, WithoutDevicesTheTilesAndDiagnosticsSayNoMicrophone) {
    // No demo input was fed, so every tile shows the state with no device.
    page_->refresh();
    EXPECT_EQ(page_->tile(DashboardTile::Microphone).value(), "Kein Mikrofon aktiv");
    EXPECT_EQ(page_->tile(DashboardTile::Microphone).dotColour(), palette().bad);
    EXPECT_EQ(page_->tile(DashboardTile::Latency).value(), juce::String::fromUTF8("–"));
    EXPECT_EQ(page_->tile(DashboardTile::VirtualMic).dotColour(), palette().bad);
    EXPECT_EQ(page_->tile(DashboardTile::Voice).value(), "Stille");
    EXPECT_TRUE(page_->diagnostics().getText().startsWith("FEHLER  Kein Mikrofon aktiv\n    "))
        << page_->diagnostics().getText();
    // With no input, the diagnostics contain no noise-floor line.
    EXPECT_FALSE(page_->diagnostics().getText().contains("Rauschboden"));
}

TEST_F(DashboardPageTest, DemoInputGivesARunningState) {
    // Cable routing plus one second of demo audio make the page show a running input and virtual
    // microphone.
    engine_->setCableRouting(true);
    engine_->feedDemoInput(1.0);
    page_->refresh();
    EXPECT_EQ(page_->tile(DashboardTile::Microphone).value(),
              juce::String::fromUTF8("USB-Mikrofon\n48.0 kHz · 1 Kanal"));
    EXPECT_EQ(page_->tile(DashboardTile::Microphone).dotColour(), palette().good);
    EXPECT_TRUE(page_->tile(DashboardTile::VirtualMic).value().startsWith("Aktiv: \""));
    // Tile values stay in German and are translated only through vmp::translate, so the language
    // is switched back before the remaining German checks.
    setLanguage("en");
    EXPECT_TRUE(vmp::translate(page_->tile(DashboardTile::VirtualMic).value()).startsWith("Active: \""));
    EXPECT_EQ(vmp::translate(page_->tile(DashboardTile::Microphone).value()),
              juce::String::fromUTF8("USB-Mikrofon\n48.0 kHz · 1 channel"));
    setLanguage("de");
    EXPECT_EQ(page_->tile(DashboardTile::VirtualMic).dotColour(), palette().good);
    EXPECT_TRUE(page_->tile(DashboardTile::Latency)
                    .value()
                    .endsWith(juce::String::fromUTF8(" ms (Mikrofon → virtuelles Mikrofon)")));
    EXPECT_EQ(page_->tile(DashboardTile::Preset).value(), state_->presetName());
    EXPECT_FALSE(page_->diagnostics().getText().contains("Kein Mikrofon aktiv"))
        << page_->diagnostics().getText();
    EXPECT_GT(page_->activationMeter().rawLevel(), -120.0f);
}

TEST_F(DashboardPageTest, AClipStaysInTheDiagnosticsFor90Refreshes) {
    // The first refresh records the clip count before the clip is added.
    page_->refresh();
    engine_->meters().inputClipCount.fetch_add(1);
    const juce::String clip = juce::String::fromUTF8("FEHLER  Eingang übersteuert");
    // The clip message lasts exactly 90 refreshes and is gone on the 91st, after which the
    // no-microphone error leads again.
    for (int refresh = 1; refresh <= 90; ++refresh) {
        page_->refresh();
        ASSERT_TRUE(page_->diagnostics().getText().contains(clip)) << "refresh " << refresh;
    }
    page_->refresh();
    EXPECT_FALSE(page_->diagnostics().getText().contains(clip));
    EXPECT_TRUE(page_->diagnostics().getText().startsWith("FEHLER  Kein Mikrofon aktiv"));
}

TEST_F(DashboardPageTest, EnglishModeShowsTheDiagnosticsInEnglish) {
    // The language is switched before the page is built, so the old page is dropped and a new one
    // made.
    page_.reset();
    setLanguage("en");
    page_ = std::make_unique<DashboardPage>(*state_);
    page_->refresh();
    const juce::String text = page_->diagnostics().getText();
    EXPECT_TRUE(text.startsWith("ERROR  No microphone active\n    Choose a recording device")) << text;
    EXPECT_TRUE(text.contains("WARNING  Virtual microphone not installed")) << text;
}

TEST_F(DashboardPageTest, TilesFormTwoColumnsUpTo1100Pixels) {
    struct Case {
        int width, height, columns;
    };
    // Up to 1100 px the tiles form two columns and the content is taller (1216 against 1052).
    for (const Case c : {Case{1100, 1216, 2}, Case{1101, 1052, 4}}) {
        EXPECT_EQ(page_->contentHeightFor(c.width), c.height) << c.width;
        // For example, at 1100 px: (1100 - 76 + 24) / 2 = 524. At 1101 px: (1101 - 76) / 4 = 256
        // after integer division.
        const int tileWidth = (c.width - 76 + (c.columns == 2 ? 24 : 0)) / c.columns;
        EXPECT_EQ(page_->tile(DashboardTile::VirtualMic).getBounds(),
                  juce::Rectangle<int>(tileWidth + 32, 362, tileWidth, 72));
        // In both layouts the dropouts tile ends 536 px above the content's bottom.
        EXPECT_EQ(page_->tile(DashboardTile::Dropouts).getBounds().getBottom(), c.height - 888 + 352)
            << c.width;
    }
}

TEST_F(DashboardPageTest, QuickActionsMuteNavigateAndChoosePresets) {
    int navigated = -1;
    page_->onNavigate = [&navigated](int index) { navigated = index; };
    click(page_->calibrationButton());
    EXPECT_EQ(navigated, kCalibrationPage);

    click(page_->muteButton());
    EXPECT_TRUE(state_->params().input.mute);
    EXPECT_EQ(page_->muteButton().getButtonText(), "Stumm geschaltet");
    click(page_->muteButton());
    EXPECT_FALSE(state_->params().input.mute);
    EXPECT_EQ(page_->muteButton().getButtonText(), "Mikrofon stumm");

    auto& presets = page_->presetCombo();
    ASSERT_GE(presets.getNumItems(), 2);
    EXPECT_EQ(presets.getText(), state_->presetName());
    // Any entry other than the current one is picked, and choosing it must load that preset by
    // name.
    const int other = presets.getItemId(presets.getSelectedItemIndex() == 0 ? 1 : 0);
    const juce::String otherName = presets.getItemText(presets.indexOfItemId(other));
    presets.setSelectedId(other, juce::sendNotificationSync);
    EXPECT_EQ(state_->presetName(), otherName);
    EXPECT_EQ(presets.getSelectedId(), other);
}

}  // namespace
}  // namespace vmp::ui
