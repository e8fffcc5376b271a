/*
 * Tests for the equaliser, dynamics and enhance pages and for the shared section layout, all
 * running on a state with an engine. The helpers look parameters up by their dotted key in
 * fields() and check each bound control both ways. A change on the control must write its field
 * with exactly one notification, and an edit made through the state must move the control without
 * writing back. The layout tests follow the column flow and the switch to two columns at a width
 * of 1151. The equaliser tests cover band selection, the type combo and an undo history capped at
 * kMaxHistory, and the rest cover gate modes, meters, macro-effective values and the noise hint.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "tests/ui/controls/ControlTestSupport.h"
#include "tests/ui/main/UiTestSupport.h"
#include "ui/controls/Knob.h"
#include "ui/pages/DynamicsPage.h"
#include "ui/pages/EffectPageLayout.h"
#include "ui/pages/EnhancePage.h"
#include "ui/pages/EqPage.h"

namespace vmp::ui {
namespace {

using test::StateWithInterface;

// Linear search by name; an unknown key throws, so a mistyped key fails the test instead of
// reading some other field.
const Field& field(const std::string& key) {
    for (const auto& candidate : fields())
        if (candidate.name == key) return candidate;
    throw std::runtime_error("unknown key " + key);
}

// Every field reads back as a double, so switches and combos are compared as numbers.
double read(const AppState& state, const std::string& key) {
    return field(key).get(state.params());
}

// The short dispatch lets anything the click posts to the message loop run before the checks.
void click(juce::Button& button) {
    button.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
}

// Counts the parameter notifications, so an echo from a control shows up.
struct NotificationCounter : AppState::Listener {
    // Registration is tied to the object's lifetime, so the counter only sees notifications within
    // its scope and must not outlive the state.
    explicit NotificationCounter(AppState& s) : state(s) { state.addListener(this); }
    ~NotificationCounter() override { state.removeListener(this); }
    void stateChanged() override { ++count; }
    AppState& state;
    int count = 0;
};

struct KnobCase {
    const char* caption;
    const char* key;
    double minimum;
    double maximum;
    double step;
    const char* suffix;
};

// A value on the knob's grid at a fraction of its range.
double gridValue(const KnobCase& c, double fraction) {
    // Rounding to whole steps keeps the value on the slider's interval, so setValue stores it
    // unchanged; for the gain knob, -18 to 18 in 0.1 steps at 0.3 gives 108 steps, and -18 + 10.8
    // = -7.2.
    return c.minimum + std::round(fraction * (c.maximum - c.minimum) / c.step) * c.step;
}

// Each knob shows its caption and range, writes its field once when turned,
// and follows an edit made elsewhere without writing back.
void checkKnob(AppState& state, Knob& knob, const KnobCase& c) {
    SCOPED_TRACE(c.key);
    juce::Slider& slider = knob.slider();
    EXPECT_EQ(knob.caption().getText(), juce::String::fromUTF8(c.caption));
    EXPECT_DOUBLE_EQ(slider.getMinimum(), c.minimum);
    EXPECT_DOUBLE_EQ(slider.getMaximum(), c.maximum);
    EXPECT_DOUBLE_EQ(slider.getInterval(), c.step);
    // Sliders with their own text function format the value themselves, so the suffix is checked
    // only on the others.
    if (!slider.textFromValueFunction) {
        EXPECT_EQ(slider.getTextValueSuffix(), juce::String(c.suffix));
    }

    NotificationCounter counter(state);
    // A count of one proves that the turn wrote the field once and that the control did not answer
    // its own notification.
    slider.setValue(gridValue(c, 0.3), juce::sendNotificationSync);
    EXPECT_NEAR(read(state, c.key), gridValue(c, 0.3), 1e-4);
    EXPECT_EQ(counter.count, 1);

    // The edit made elsewhere adds one notification; a control writing the value back would push
    // the count to three.
    const double elsewhere = gridValue(c, 0.7);
    state.editParams([&](ChainParams& p) { field(c.key).set(p, elsewhere); });
    EXPECT_NEAR(slider.getValue(), elsewhere, 1e-4);
    EXPECT_NEAR(read(state, c.key), elsewhere, 1e-4);
    EXPECT_EQ(counter.count, 2);
}

void checkKnobs(AppState& state, const std::vector<std::unique_ptr<Knob>>& knobs,
                const std::vector<KnobCase>& cases) {
    // ASSERT stops before knobs is indexed past its end when the page has a different number of
    // knobs.
    ASSERT_EQ(knobs.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) checkKnob(state, *knobs[i], cases[i]);
}

// A switch clicked writes its field; the field set elsewhere moves the switch.
void checkToggle(AppState& state, juce::Button& button, const std::string& key) {
    SCOPED_TRACE(key);
    // Stored values of 0.5 or more count as on.
    const bool before = read(state, key) >= 0.5;
    EXPECT_EQ(button.getToggleState(), before);
    click(button);
    EXPECT_EQ(read(state, key) >= 0.5, !before);
    // Restoring the old value through the state must bring the switch back with it.
    state.editParams([&](ChainParams& p) { field(key).set(p, before ? 1.0 : 0.0); });
    EXPECT_EQ(button.getToggleState(), before);
}

// Each item id chosen gives the stored value; each stored value selects its id.
void checkCombo(AppState& state, juce::ComboBox& box, const std::string& key,
                const std::vector<std::pair<int, double>>& idToValue) {
    SCOPED_TRACE(key);
    EXPECT_EQ(box.getNumItems(), static_cast<int>(idToValue.size()));
    // First each id is chosen on the box and the stored value is read; then each value is stored
    // and the box must select its id.
    for (const auto& [id, value] : idToValue) {
        box.setSelectedId(id, juce::sendNotificationSync);
        EXPECT_DOUBLE_EQ(read(state, key), value) << "id " << id;
    }
    for (const auto& [id, value] : idToValue) {
        state.editParams([&, v = value](ChainParams& p) { field(key).set(p, v); });
        EXPECT_EQ(box.getSelectedId(), id) << "value " << value;
    }
}

class EffectPagesTest : public StateWithInterface {};

// ---------------------------------------------------------------- layout

TEST_F(EffectPagesTest, SectionFlowPicksTheLowestColumnAndSwitchesToTwoColumnsAt1151) {
    Section tall("A"), low("B"), third("C");
    struct Case {
        int width;
        int columns;
        int expectedColumns;
    };
    // Columns 0 leaves the choice to the width, so 1150 gives one column and 1151 gives two; 1800
    // with 1 and 900 with 3 keep the requested count.
    for (const Case c : {Case{1150, 0, 1}, Case{1151, 0, 2}, Case{1800, 1, 1}, Case{900, 3, 3}}) {
        SCOPED_TRACE(c.width);
        const int bottom = layoutSections({&tall, &low, &third}, c.width, 30, c.columns);
        // The width left after a 16 gap per column and 24 more is shared out: 1151 wide in two
        // columns gives (1151 - 32 - 24) / 2 = 547.
        const int columnWidth = (c.width - 16 * c.expectedColumns - 24) / c.expectedColumns;
        EXPECT_EQ(tall.getBounds(),
                  juce::Rectangle<int>(20, 30, columnWidth, tall.preferredHeight(columnWidth)));
        EXPECT_EQ(low.getWidth(), columnWidth);
        if (c.expectedColumns == 1) {
            // In one column each section sits 16 below the previous one, and the returned bottom
            // lies 16 below the last section.
            EXPECT_EQ(low.getPosition(), juce::Point<int>(20, tall.getBottom() + 16));
            EXPECT_EQ(third.getY(), low.getBottom() + 16);
            EXPECT_EQ(bottom, third.getBottom() + 16);
        } else {
            // In two columns the second section starts the right column at the top because that
            // column is the lowest, and the bottom lies 16 below the tallest column.
            EXPECT_EQ(low.getPosition(), juce::Point<int>(20 + columnWidth + 16, 30));
            EXPECT_EQ(bottom, std::max({tall.getBottom(), low.getBottom(), third.getBottom()}) + 16);
        }
    }
}

TEST_F(EffectPagesTest, EqSectionsStackBelow1151AndStandSideBySideFromThere) {
    EqPage page(*state_);
    // contentHeightFor lays out the sections as a side effect, which is all this call is used for.
    page.contentHeightFor(1150);
    EXPECT_EQ(page.bandSection().getY(), 20 + 508 + 16);
    EXPECT_EQ(page.highPassSection().getX(), page.bandSection().getX());
    EXPECT_GT(page.highPassSection().getY(), page.bandSection().getBottom());

    // From 1151 on, the high-pass section moves beside the band section, and the returned height
    // lies 16 below the lower of the two.
    const int height = page.contentHeightFor(1151);
    EXPECT_EQ(page.highPassSection().getY(), page.bandSection().getY());
    EXPECT_GT(page.highPassSection().getX(), page.bandSection().getRight());
    EXPECT_EQ(height, std::max(page.bandSection().getBottom(), page.highPassSection().getBottom()) + 16);
    EXPECT_EQ(page.editor().getBounds(), juce::Rectangle<int>(16, 78, 1151 - 40 - 32, 380));
    EXPECT_EQ(page.resetButton().getRight(), 16 + 190 + 130 + 8 + 150 + 8 + 160);
}

// ---------------------------------------------------------------- equaliser

TEST_F(EffectPagesTest, EqControlsWriteTheSelectedBandAndFollowIt) {
    EqPage page(*state_);
    page.selectBand(3);
    EXPECT_EQ(page.editor().selectedBand(), 3);
    const std::vector<std::pair<Knob*, KnobCase>> knobs = {
        {&page.freqKnob(), {"Frequenz", "eq.band3.freq", 20, 20000, 1, ""}},
        {&page.gainKnob(), {"Gain", "eq.band3.gainDb", -18, 18, 0.1, " dB"}},
        {&page.qKnob(), {"Q", "eq.band3.q", 0.1, 18, 0.01, ""}},
        {&page.highPassFreqKnob(), {"Frequenz", "highPass.freq", 20, 400, 1, ""}},
    };
    // Band 3 is made a bell so that its gain knob is enabled while it is checked.
    state_->editParams([](ChainParams& p) { p.eq.band[3].type = static_cast<int>(EqBandType::Bell); });
    for (const auto& [knob, c] : knobs) checkKnob(*state_, *knob, c);
    // Turning the knobs must leave every other band, here band 2, at its default.
    EXPECT_EQ(state_->params().eq.band[2], defaultChainParams().eq.band[2]) << "only the selected band moves";

    checkToggle(*state_, page.bandActiveButton(), "eq.band3.enabled");
    checkToggle(*state_, page.eqSection().activeSwitch(), "eq.enabled");
    checkToggle(*state_, page.highPassSection().activeSwitch(), "highPass.enabled");
    checkCombo(*state_, page.slopeBox(), "highPass.slope", {{1, 1.0}, {2, 2.0}});

    // Band 5 keeps its own values: the controls show them once it is selected.
    state_->editParams([](ChainParams& p) { p.eq.band[5] = {true, 1, 321.0f, -4.5f, 0.7f}; });
    page.selectBand(5);
    EXPECT_DOUBLE_EQ(page.freqKnob().slider().getValue(), 321.0);
    EXPECT_NEAR(page.gainKnob().slider().getValue(), -4.5, 1e-9);
    EXPECT_NEAR(page.qKnob().slider().getValue(), 0.7, 1e-6);
    EXPECT_EQ(page.bandTypeBox().getSelectedId(), 2);
    EXPECT_TRUE(page.bandActiveButton().getToggleState());
    // An out-of-range band clamps to the last one, 9, on both the page and the editor.
    page.selectBand(42);
    EXPECT_EQ(page.selectedBand(), 9);
    EXPECT_EQ(page.editor().selectedBand(), 9);
}

TEST_F(EffectPagesTest, FilterTypeSwitchesTheBandOnAndOnlyShelvesAndBellKeepTheGainKnob) {
    EqPage page(*state_);
    page.selectBand(4);
    for (int type = 0; type < 7; ++type) {
        SCOPED_TRACE(type);
        // The combo reports only a change of item, so the band starts on another type.
        state_->editParams([type](ChainParams& p) {
            p.eq.band[4].enabled = false;
            p.eq.band[4].type = (type + 1) % 7;
            p.eq.band[4].freq = 500.0f + 10.0f * static_cast<float>(type);
        });
        const int historyBefore = page.historySize();
        page.bandTypeBox().setSelectedId(type + 1, juce::sendNotificationSync);
        EXPECT_EQ(state_->params().eq.band[4].type, type);
        EXPECT_TRUE(state_->params().eq.band[4].enabled);
        // The gain knob is live only for types up to HighShelf.
        EXPECT_EQ(page.gainKnob().isEnabled(), type <= static_cast<int>(EqBandType::HighShelf));
        EXPECT_EQ(page.historySize(), historyBefore + 1) << "a type choice is one undo step";
    }
}

TEST_F(EffectPagesTest, EqUndoRedoFollowDragsAndANewEditDropsTheRedoEntries) {
    EqPage page(*state_);
    page.setSize(1083, 803);
    const ChainParams::Eq start = state_->params().eq;
    EXPECT_FALSE(page.undoButton().isEnabled());
    // Undo with nothing to undo leaves the curve as it was.
    page.undo();
    EXPECT_EQ(state_->params().eq, start);

    EqCurveEditor& editor = page.editor();
    const auto point = editor.bandPoint(2);
    // The history already holds the start state; a press and release on the same point adds
    // nothing.
    editor.mouseDown(test::mouseAt(editor, point));
    editor.mouseUp(test::mouseAt(editor, point));
    EXPECT_EQ(page.historySize(), 1) << "a drag that ends where it began records nothing";

    editor.mouseDown(test::mouseAt(editor, point));
    // Dragging band 2 by 60 right and 40 up changes it, selects it and adds one history entry.
    editor.mouseDrag(test::mouseAt(editor, point + juce::Point<float>(60.0f, -40.0f)));
    editor.mouseUp(test::mouseAt(editor, point + juce::Point<float>(60.0f, -40.0f)));
    const ChainParams::Eq dragged = state_->params().eq;
    ASSERT_NE(dragged.band[2], start.band[2]);
    EXPECT_EQ(page.selectedBand(), 2);
    EXPECT_EQ(page.historySize(), 2);
    EXPECT_TRUE(page.undoButton().isEnabled());

    click(page.undoButton());
    EXPECT_EQ(state_->params().eq, start);
    EXPECT_TRUE(page.redoButton().isEnabled());
    click(page.redoButton());
    EXPECT_EQ(state_->params().eq, dragged);
    EXPECT_FALSE(page.redoButton().isEnabled());

    // After the undo, a menu choice on band 7 drops the redo entry: the size stays 2, and redo
    // does nothing, so band 2 keeps its start values.
    page.undo();
    editor.applyMenuChoice(7, static_cast<int>(EqBandType::Notch) + 1);
    EXPECT_EQ(page.historySize(), 2) << "the redo entry gave way to the new edit";
    EXPECT_FALSE(page.redoButton().isEnabled());
    page.redo();
    EXPECT_EQ(state_->params().eq.band[2], start.band[2]);

    // The reset to defaults is recorded as well and leaves the index on the newest entry.
    click(page.resetButton());
    EXPECT_EQ(state_->params().eq, defaultChainParams().eq);
    EXPECT_EQ(page.historyIndex(), page.historySize() - 1);
}

TEST_F(EffectPagesTest, EqHistoryKeepsTheLatestHundredStates) {
    EqPage page(*state_);
    const ChainParams::Eq start = state_->params().eq;
    // i % 150 equals i here, so edit i stores a gain of 0.1 * i.
    for (int i = 1; i <= 120; ++i) {
        state_->editParams([i](ChainParams& p) { p.eq.band[0].gainDb = 0.1f * static_cast<float>(i % 150); });
        page.pushEqSnapshot();
    }
    // The start state and 120 edits make 121 states; keeping the latest 100 drops the start and
    // edits 1 to 20, so undoing to the end lands on edit 21 with a gain of 2.1.
    EXPECT_EQ(page.historySize(), EqPage::kMaxHistory);
    while (page.undoButton().isEnabled()) page.undo();
    EXPECT_EQ(page.historyIndex(), 0);
    EXPECT_NE(state_->params().eq, start);
    EXPECT_NEAR(state_->params().eq.band[0].gainDb, 2.1f, 1e-4f) << "the 21st edit is the oldest kept";
}

// ---------------------------------------------------------------- dynamics

TEST_F(EffectPagesTest, DynamicsControlsWriteTheirFieldsAndFollowEdits) {
    DynamicsPage page(*state_);
    // The cases follow the order of page.knobs(), which checkKnobs pairs with the cases by index.
    checkKnobs(*state_, page.knobs(),
               {{"Schwelle", "gate.thresholdDb", -90, 0, 0.5, " dB"},
                {"Tiefe", "gate.rangeDb", 0, 80, 0.5, " dB"},
                {"Hold", "gate.holdMs", 0, 1000, 1, " ms"},
                {"Release", "gate.releaseMs", 5, 2000, 1, " ms"},
                {"Klickfilter", "gate.minOpenMs", 0, 60, 1, " ms"},
                {"Vorlauf", "gate.lookaheadMs", 0, 30, 1, " ms"},
                {"Attack", "gate.attackMs", 0.1, 50, 0.1, " ms"},
                {"Verhältnis", "gate.ratio", 1, 20, 0.1, ":1"},
                {"Hysterese", "gate.hysteresisDb", 0, 12, 0.5, " dB"},
                {"Frequenz", "deEsser.freq", 2000, 12000, 10, ""},
                {"Schwelle", "deEsser.thresholdDb", -60, 0, 0.5, " dB"},
                {"Intensität", "deEsser.maxReductionDb", 0, 18, 0.5, " dB"},
                {"Threshold", "comp.thresholdDb", -60, 0, 0.5, " dB"},
                {"Ratio", "comp.ratio", 1, 20, 0.1, ":1"},
                {"Attack", "comp.attackMs", 0.05, 200, 0.05, " ms"},
                {"Release", "comp.releaseMs", 5, 2000, 1, " ms"},
                {"Knee", "comp.kneeDb", 0, 24, 0.5, " dB"},
                {"Makeup", "comp.makeupDb", -12, 24, 0.1, " dB"},
                {"Zielpegel", "leveler.targetDb", -40, -6, 0.5, " dB"},
                {"Max. Korrektur", "leveler.maxGainDb", 0, 18, 0.5, " dB"},
                {"Obergrenze", "limiter.ceilingDb", -12, 0, 0.1, " dBFS"},
                {"Release", "limiter.releaseMs", 5, 1000, 1, " ms"},
                {"Lookahead", "limiter.lookaheadMs", 0.1, 5, 0.1, " ms"}});
    checkToggle(*state_, page.gateSection().activeSwitch(), "gate.enabled");
    checkToggle(*state_, page.deEsserSection().activeSwitch(), "deEsser.enabled");
    checkToggle(*state_, page.compSection().activeSwitch(), "comp.enabled");
    checkToggle(*state_, page.levelerSection().activeSwitch(), "leveler.enabled");
    checkToggle(*state_, page.limiterSection().activeSwitch(), "limiter.enabled");
    checkToggle(*state_, page.autoMakeupButton(), "comp.autoMakeup");
    checkCombo(*state_, page.deEsserModeBox(), "deEsser.mode", {{1, 0.0}, {2, 1.0}});
    // Style ids are one higher than the stored style.
    checkCombo(*state_, page.compStyleBox(), "comp.style", {{1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 4}, {6, 5}});
}

TEST_F(EffectPagesTest, GateModeSetsTheDepthOfEachMode) {
    DynamicsPage page(*state_);
    struct Case {
        float rangeBefore;
        int id;
        int mode;
        float rangeAfter;
    };
    // Id 2 selects mode 0 and brings a depth of 90 down to 18 while leaving 10 alone; id 1 selects
    // mode 1 and sets 90 whatever came before.
    for (const Case c : {Case{90, 2, 0, 18}, Case{10, 2, 0, 10}, Case{10, 1, 1, 90}, Case{40, 1, 1, 90}}) {
        SCOPED_TRACE(c.rangeBefore);
        state_->editParams([&](ChainParams& p) {
            p.gate.rangeDb = c.rangeBefore;
            // The stored mode starts opposite to the chosen id, so the combo reports a change.
            p.gate.mode = c.id == 1 ? 0 : 1;
        });
        page.gateModeBox().setSelectedId(c.id, juce::sendNotificationSync);
        EXPECT_EQ(state_->params().gate.mode, c.mode);
        EXPECT_FLOAT_EQ(state_->params().gate.rangeDb, c.rangeAfter);
    }
    // The depth knob ends at 80: it stands at its end and leaves the stored 90 alone.
    EXPECT_DOUBLE_EQ(page.knobs()[1]->slider().getValue(), 80.0);
    EXPECT_FLOAT_EQ(state_->params().gate.rangeDb, 90.0f);
}

TEST_F(EffectPagesTest, DynamicsRefreshShowsReductionsAndTheEffectiveCompressorCurve) {
    DynamicsPage page(*state_);
    ChainMeters& meters = engine_->meters();
    // The meters are written directly; refresh reads them, showing the gate gain as it is and the
    // compressor reduction of 6 as -6.
    meters.gateGainDb.store(-12.0f);
    meters.compReductionDb.store(6.0f);
    state_->editParams([](ChainParams& p) { p.macros.compression = 100.0f; });
    page.refresh();
    EXPECT_FLOAT_EQ(page.gateMeter().displayedReduction(), -12.0f);
    EXPECT_FLOAT_EQ(page.compMeter().displayedReduction(), -6.0f);

    // With the compression macro at 100, the effective settings differ from the stored ones at an
    // input of -20 dB, and the page's curve follows the effective ones.
    CompCurveView stored, effective;
    stored.setParams(state_->params().comp);
    effective.setParams(applyMacros(state_->params(), macroValues(state_->params())).comp);
    ASSERT_NE(stored.curveOutputDb(-20.0f), effective.curveOutputDb(-20.0f));
    EXPECT_FLOAT_EQ(page.compCurve().curveOutputDb(-20.0f), effective.curveOutputDb(-20.0f));
}

// ---------------------------------------------------------------- noise and tone

TEST_F(EffectPagesTest, EnhanceControlsWriteTheirFieldsAndFollowEdits) {
    EnhancePage page(*state_);
    checkKnobs(*state_, page.knobs(),
               {{"Präsenz", "enhancer.presenceDb", -12, 12, 0.1, " dB"},
                {"Wärme", "enhancer.warmthDb", -12, 12, 0.1, " dB"},
                {"Bass", "enhancer.bassDb", -12, 12, 0.1, " dB"},
                {"Brillanz", "enhancer.airDb", -12, 12, 0.1, " dB"},
                {"Exciter", "enhancer.exciter", 0, 1, 0.01, ""},
                {"Sättigung", "enhancer.saturation", 0, 1, 0.01, ""}});
    checkToggle(*state_, page.humSection().activeSwitch(), "hum.enabled");
    checkToggle(*state_, page.enhancerSection().activeSwitch(), "enhancer.enabled");
    checkCombo(*state_, page.mainsBox(), "hum.baseFreq", {{1, 50.0}, {2, 60.0}});
    checkCombo(*state_, page.saturationTypeBox(), "enhancer.satType", {{1, 0.0}, {2, 1.0}});
    // The engine ids run opposite to the stored values: id 1 stores 1 and id 2 stores 0.
    checkCombo(*state_, page.engineBox(), "noise.engine", {{1, 1.0}, {2, 0.0}});
    EXPECT_FALSE(page.noiseSection().hasSwitch());

    // The strength buttons act as a group: after each click only the clicked level is lit and
    // stored.
    for (int level = 0; level < EnhancePage::kStrengthCount; ++level) {
        click(page.strengthButton(level));
        EXPECT_EQ(state_->params().noise.level, level);
        for (int k = 0; k < EnhancePage::kStrengthCount; ++k)
            EXPECT_EQ(page.strengthButton(k).getToggleState(), k == level) << level << " " << k;
    }

    juce::Slider& harmonics = page.harmonicsKnob().slider();
    // The harmonics knob stores a whole number and follows an edit made elsewhere.
    harmonics.setValue(3.0, juce::sendNotificationSync);
    EXPECT_EQ(state_->params().hum.harmonics, 3);
    state_->editParams([](ChainParams& p) { p.hum.harmonics = 6; });
    EXPECT_DOUBLE_EQ(harmonics.getValue(), 6.0);
}

TEST_F(EffectPagesTest, NoiseHintNamesTheMissing48kHzAndTheEffectiveStrength) {
    EnhancePage page(*state_);
    state_->editParams([](ChainParams& p) {
        p.noise.engine = 1;
        p.noise.level = 1;
    });
    // No device is open, so the input does not run at 48 kHz.
    const juce::String hint = page.hintLabel().getText();
    EXPECT_TRUE(hint.startsWith(juce::String::fromUTF8("Hinweis: Das Mikrofon läuft nicht mit 48 kHz")));
    EXPECT_TRUE(hint.endsWith(juce::String::fromUTF8("Klassisch: zusätzliche Latenz ca. 10,7 ms.")));
    EXPECT_EQ(page.hintLabel().findColour(juce::Label::textColourId), palette().warn);

    engine_->feedDemoInput(0.05);
    // Feeding input changes no parameter, so the page is told to recompute directly; the input now
    // runs at 48 kHz, and the plain hint shows in textDim.
    page.parametersChanged();
    EXPECT_EQ(
        page.hintLabel().getText(),
        juce::String::fromUTF8("KI · Leicht: entfernt Geräusche, lässt etwas Raumklang drin. Zusätzliche "
                               "Latenz ca. 20 ms."));
    EXPECT_EQ(page.hintLabel().findColour(juce::Label::textColourId), palette().textDim);

    // The noise macro lifts the stored level 2 to an effective 3.
    state_->editParams([](ChainParams& p) {
        p.noise.level = 2;
        p.macros.noise = 100.0f;
    });
    // The button and the hint follow the effective level 3, not the stored 2, and the strong level
    // shows in the warn colour.
    EXPECT_TRUE(page.strengthButton(3).getToggleState());
    EXPECT_FALSE(page.strengthButton(2).getToggleState());
    EXPECT_TRUE(page.hintLabel().getText().startsWith(juce::String::fromUTF8("KI · Stark")));
    EXPECT_EQ(page.hintLabel().findColour(juce::Label::textColourId), palette().warn);
}

}  // namespace
}  // namespace vmp::ui
