// The equaliser editor on a real AppState: dragging, the wheel, double clicks,
// the right-click menu and what the curve looks like.
#include "ui/views/EqCurveEditor.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/ui/controls/ControlTestSupport.h"
#include "ui/views/FrequencyPlot.h"
#include "ui/views/SpectrumAnalysis.h"

namespace vmp::ui {
namespace {

using test::mouseAt;
using test::nearColour;
using test::render;

// Records menu requests instead of opening a window.
class MenuRecordingEditor : public EqCurveEditor {
  public:
    using EqCurveEditor::EqCurveEditor;
    // Band indices, in the order the editor asked for their menu.
    std::vector<int> menuRequests;

  protected:
    // Recording the request instead of opening a popup lets the right-click tests run without a
    // window.
    void showBandMenu(int band) override { menuRequests.push_back(band); }
};

// Each of the seven types is checked; only Bell and the two shelves report that they use gain.
TEST(BandTypeHasGain, OnlyBellAndTheShelvesUseTheirGain) {
    const std::pair<EqBandType, bool> cases[] = {
        {EqBandType::Bell, true},      {EqBandType::LowShelf, true}, {EqBandType::HighShelf, true},
        {EqBandType::HighPass, false}, {EqBandType::LowPass, false}, {EqBandType::BandPass, false},
        {EqBandType::Notch, false},
    };
    for (const auto& [type, usesGain] : cases)
        EXPECT_EQ(bandTypeHasGain(static_cast<int>(type)), usesGain) << static_cast<int>(type);
}

class EqCurveEditorTest : public test::StateLookTest {
  protected:
    EqCurveEditorTest() {
        // The default EQ gives every test the same band positions, which the hard-coded pixels
        // below rely on.
        state_->editParams([](ChainParams& p) { p.eq = defaultChainParams().eq; });
        // Plot: x 36 … 764, y 12 … 374; 0 dB at y 193.
        editor_.setBounds(0, 0, 800, 400);
        editor_.onBandSelected = [this](int band) { selections_.push_back(band); };
        editor_.onBandChanged = [this] { ++changes_; };
    }

    // Reads back from the state, so the tests see what the editor actually committed.
    const EqBand& band(int index) const { return state_->params().eq.band[static_cast<size_t>(index)]; }

    void editBand(int index, const std::function<void(EqBand&)>& edit) {
        state_->editParams([&](ChainParams& p) { edit(p.eq.band[static_cast<size_t>(index)]); });
    }

    void press(juce::Point<float> at, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier) {
        editor_.mouseDown(mouseAt(editor_, at, mods));
    }
    void drag(juce::Point<float> to) { editor_.mouseDrag(mouseAt(editor_, to)); }
    void release(juce::Point<float> at) { editor_.mouseUp(mouseAt(editor_, at)); }

    // An empty part of the plot, away from every band point.
    const juce::Point<float> empty_{100.0f, 60.0f};
    // Feeds the optional spectrum drawing; it stays empty until update is called.
    SpectrumAnalysis analysis_;
    // Declared after analysis_ because members are built in declaration order and the editor keeps
    // a reference to it.
    MenuRecordingEditor editor_{*state_, analysis_};
    std::vector<int> selections_;
    int changes_ = 0;
};

TEST_F(EqCurveEditorTest, DraggingANotchMovesOnlyItsFrequencyAndItStaysOnTheZeroLine) {
    // The notch keeps a stored gain of 6 dB, but its point is drawn on the 0 dB line because the
    // type ignores gain.
    editBand(3, [](EqBand& b) {
        b.type = static_cast<int>(EqBandType::Notch);
        b.gainDb = 6.0f;
    });
    const float zeroLine = editor_.bandPoint(1).y;  // a Bell at 0 dB
    EXPECT_FLOAT_EQ(editor_.bandPoint(3).y, zeroLine);

    press(editor_.bandPoint(3));
    ASSERT_TRUE(editor_.isDragging());
    // The target y of 40 would mean a large boost for a gain band; here only the frequency moves
    // and the stored gain stays 6 dB.
    drag({frequencyToX(2000.0, 36.0f, 728.0f), 40.0f});
    EXPECT_NEAR(band(3).freq, 2000.0f, 1.0f);
    EXPECT_FLOAT_EQ(band(3).gainDb, 6.0f);
    EXPECT_EQ(band(3).type, static_cast<int>(EqBandType::Notch));
    EXPECT_FLOAT_EQ(editor_.bandPoint(3).y, zeroLine);
}

TEST_F(EqCurveEditorTest, DragsAreClampedToTheAxesAndRoundedToHertzAndTenthsOfADecibel) {
    struct Case {
        juce::Point<float> to;
        float freq, gain;
    };
    const Case cases[] = {
        {{-100.0f, 193.0f}, 20.0f, 0.0f},     // far left
        {{5000.0f, 193.0f}, 20000.0f, 0.0f},  // far right
        {{400.0f, -50.0f}, 632.0f, 18.0f},    // above the plot; the middle is 20·√1000 Hz
        {{400.0f, 100.0f}, 632.0f, 9.2f},     // (100 − 374)·36/(12 − 374) − 18 = 9.249
        {{400.0f, 600.0f}, 632.0f, -18.0f},   // below the plot
    };
    // Each case presses band 1 wherever the previous case left it and starts with the band
    // disabled; a drag always switches it back on.
    for (const auto& c : cases) {
        editBand(1, [](EqBand& b) { b.enabled = false; });
        press(editor_.bandPoint(1));
        drag(c.to);
        release(c.to);
        EXPECT_FLOAT_EQ(band(1).freq, c.freq) << c.to.toString();
        EXPECT_FLOAT_EQ(band(1).gainDb, c.gain) << c.to.toString();
        EXPECT_TRUE(band(1).enabled) << c.to.toString();
    }
}

TEST_F(EqCurveEditorTest, AFinishedDragReportsOneChangeAndAPressBesideThePointsDragsNothing) {
    // The press selects at once and reports the selection once; changes are reported only on
    // release, one for the whole drag.
    press(editor_.bandPoint(6));
    EXPECT_EQ(editor_.selectedBand(), 6);
    EXPECT_EQ(selections_, std::vector<int>{6});
    drag({500.0f, 100.0f});
    drag({520.0f, 120.0f});
    EXPECT_EQ(changes_, 0);
    release({520.0f, 120.0f});
    EXPECT_EQ(changes_, 1);
    EXPECT_FALSE(editor_.isDragging());

    // A press away from every point starts no drag, changes no parameter and keeps the selection.
    const ChainParams before = state_->params();
    press(empty_);
    drag({300.0f, 300.0f});
    release({300.0f, 300.0f});
    EXPECT_EQ(state_->params(), before);
    EXPECT_EQ(changes_, 1);
    EXPECT_EQ(editor_.selectedBand(), 6);
}

TEST_F(EqCurveEditorTest, TheWheelChangesTheQOfTheBandSelectedLastWhereverThePointerIs) {
    press(editor_.bandPoint(2));
    release(editor_.bandPoint(2));
    // Reset so that only the wheel's changes are counted.
    changes_ = 0;
    const float q = band(2).q;
    const ChainParams before = state_->params();

    // The pointer is over an empty area, yet the wheel still acts on band 2; a delta of 0.5
    // multiplies Q by 1.3.
    editor_.mouseWheelMove(mouseAt(editor_, empty_, {}),
                           juce::MouseWheelDetails{0.0f, 0.5f, false, false, false});
    EXPECT_FLOAT_EQ(band(2).q, q * 1.3f);
    EXPECT_EQ(changes_, 1);
    for (int other = 0; other < kEqBandCount; ++other) {
        if (other != 2) {
            EXPECT_EQ(band(other), before.eq.band[static_cast<size_t>(other)]) << other;
        }
    }

    // Twenty full steps up clamp Q at 18, and twenty down clamp it at 0.1.
    for (int i = 0; i < 20; ++i)
        editor_.mouseWheelMove(mouseAt(editor_, empty_, {}),
                               juce::MouseWheelDetails{0.0f, 1.0f, false, false, false});
    EXPECT_FLOAT_EQ(band(2).q, 18.0f);
    for (int i = 0; i < 20; ++i)
        editor_.mouseWheelMove(mouseAt(editor_, empty_, {}),
                               juce::MouseWheelDetails{0.0f, -1.0f, false, false, false});
    EXPECT_FLOAT_EQ(band(2).q, 0.1f);
}

TEST_F(EqCurveEditorTest, ARightClickOnAnEmptyPartOpensNoMenu) {
    // Set without the callback, so selections_ stays empty unless the right-click itself selects a
    // band.
    editor_.setSelectedBand(4);
    press(empty_, juce::ModifierKeys::rightButtonModifier);
    EXPECT_TRUE(editor_.menuRequests.empty());
    EXPECT_TRUE(selections_.empty());
    EXPECT_EQ(editor_.selectedBand(), 4);
    EXPECT_FALSE(editor_.isDragging());

    // Right-clicking on a point selects its band and requests that band's menu, but starts no
    // drag.
    press(editor_.bandPoint(7), juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ(editor_.menuRequests, std::vector<int>{7});
    EXPECT_EQ(selections_, std::vector<int>{7});
    EXPECT_EQ(editor_.selectedBand(), 7);
    EXPECT_FALSE(editor_.isDragging());
}

TEST_F(EqCurveEditorTest, TheMenuOffersTheSevenTypesWithTheCurrentOneTickedThenOnOffAndReset) {
    // Listed in enum order; menu ids are the type plus one, so 0 stays free for a dismissed menu.
    const char* const types[] = {"Glocke (Bell)", "Low-Shelf", "High-Shelf",        "Hochpass",
                                 "Tiefpass",      "Bandpass",  "Kerbfilter (Notch)"};
    // Both states are checked because item 100's text swaps between switching off and switching
    // on.
    for (const bool enabled : {true, false}) {
        editBand(9, [enabled](EqBand& b) { b.enabled = enabled; });
        std::vector<std::pair<int, juce::String>> items;
        std::vector<int> ticked;
        int separators = 0;
        const juce::PopupMenu menu = editor_.bandMenu(9);
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();) {
            const auto& item = it.getItem();
            if (item.isSeparator) {
                ++separators;
                continue;
            }
            items.emplace_back(item.itemID, item.text);
            if (item.isTicked) ticked.push_back(item.itemID);
        }
        ASSERT_EQ(items.size(), 9u);
        for (int i = 0; i < 7; ++i) {
            EXPECT_EQ(items[static_cast<size_t>(i)].first, i + 1);
            EXPECT_EQ(items[static_cast<size_t>(i)].second, types[i]);
        }
        // Band 9 is a High-Shelf in the defaults, and only its type carries a tick.
        EXPECT_EQ(ticked, std::vector<int>{static_cast<int>(EqBandType::HighShelf) + 1});
        // One separator divides the seven types from the on/off and reset items.
        EXPECT_EQ(separators, 1);
        EXPECT_EQ(items[7].first, 100);
        EXPECT_EQ(items[7].second, enabled ? "Band ausschalten" : "Band einschalten");
        EXPECT_EQ(items[8].first, 101);
        EXPECT_EQ(items[8].second, juce::String::fromUTF8("Band auf 0 dB zurücksetzen"));
    }
}

TEST_F(EqCurveEditorTest, AChosenMenuItemEditsTheBandThroughTheState) {
    struct Case {
        const char* what;
        bool enabledBefore;
        int itemId;
        EqBand expected;
        int changes;
    };
    // Enabled, type Bell (0), 800 Hz, 5 dB, Q 1.2; the cases list their fields in that same order.
    const EqBand start{true, static_cast<int>(EqBandType::Bell), 800.0f, 5.0f, 1.2f};
    // Ids 1 to 7 set type id − 1 and switch the band on, 100 toggles it, and 101 zeroes the gain;
    // 0 (dismissed) and an unknown id change nothing and report nothing.
    const Case cases[] = {
        {"notch", true, 7, {true, 6, 800.0f, 5.0f, 1.2f}, 1},
        {"a type switches the band on", false, 2, {true, 1, 800.0f, 5.0f, 1.2f}, 1},
        {"off", true, 100, {false, 0, 800.0f, 5.0f, 1.2f}, 1},
        {"on", false, 100, {true, 0, 800.0f, 5.0f, 1.2f}, 1},
        {"reset gain", true, 101, {true, 0, 800.0f, 0.0f, 1.2f}, 1},
        {"dismissed", true, 0, start, 0},
        {"unknown id", true, 50, start, 0},
    };
    for (const auto& c : cases) {
        editBand(4, [&](EqBand& b) {
            b = start;
            b.enabled = c.enabledBefore;
        });
        changes_ = 0;
        editor_.applyMenuChoice(4, c.itemId);
        EXPECT_EQ(band(4), c.expected) << c.what;
        EXPECT_EQ(changes_, c.changes) << c.what;
    }
}

TEST_F(EqCurveEditorTest, ADoubleClickOnAPointTogglesItsBand) {
    ASSERT_TRUE(band(5).enabled);
    // A double click with click count 2 on a point toggles its band and reports one change each
    // time.
    editor_.mouseDoubleClick(
        mouseAt(editor_, editor_.bandPoint(5), juce::ModifierKeys::leftButtonModifier, 2));
    EXPECT_FALSE(band(5).enabled);
    EXPECT_EQ(changes_, 1);
    editor_.mouseDoubleClick(
        mouseAt(editor_, editor_.bandPoint(5), juce::ModifierKeys::leftButtonModifier, 2));
    EXPECT_TRUE(band(5).enabled);

    const ChainParams before = state_->params();
    // A double click on an empty area changes nothing, so the count stays at the two toggles.
    editor_.mouseDoubleClick(mouseAt(editor_, empty_, juce::ModifierKeys::leftButtonModifier, 2));
    EXPECT_EQ(state_->params(), before);
    EXPECT_EQ(changes_, 2);
}

TEST_F(EqCurveEditorTest, TheHitTestTakesTheNearestPointWithin14PixelsAndTheLowerBandOnATie) {
    editBand(5, [](EqBand& b) { b.freq = 800.0f; });  // on top of band 4, enabled or not
    editBand(4, [](EqBand& b) { b.enabled = false; });
    const auto point = editor_.bandPoint(4);
    EXPECT_EQ(editor_.bandAt(point), 4);
    // The radius is strict: at 13.9 px the band is still hit, at 14 px nothing is.
    EXPECT_EQ(editor_.bandAt(point.translated(0.0f, 13.9f)), 4);
    EXPECT_EQ(editor_.bandAt(point.translated(0.0f, 14.0f)), -1);
    EXPECT_EQ(editor_.bandAt(empty_), -1);

    // A third point a few pixels to the right wins where it is nearer.
    editBand(6, [](EqBand& b) { b.freq = 830.0f; });
    const auto third = editor_.bandPoint(6);
    ASSERT_GT(third.x - point.x, 2.0f);
    // Seventy percent of the way is nearer band 6; at thirty percent bands 4 and 5 tie, and the
    // lower index, 4, wins.
    EXPECT_EQ(editor_.bandAt(point + (third - point) * 0.7f), 6);
    EXPECT_EQ(editor_.bandAt(point + (third - point) * 0.3f), 4);
}

TEST_F(EqCurveEditorTest, TheCurveIsAccentWhileTheEqualiserIsOnAndMutedWhenOff) {
    // A flat curve at 0 dB, probed between the points of 20 and 100 Hz.
    const juce::Point<int> probe(120, 193);
    // A tolerance of 8 per channel absorbs anti-aliasing on the one-pixel line.
    EXPECT_TRUE(nearColour(render(editor_).getPixelAt(probe.x, probe.y), palette().accent, 8));
    state_->editParams([](ChainParams& p) { p.eq.enabled = false; });
    EXPECT_TRUE(nearColour(render(editor_).getPixelAt(probe.x, probe.y), palette().textMuted, 8));
}

TEST_F(EqCurveEditorTest, ShowsTheProcessedSpectrumBehindTheCurveOnlyWhenAsked) {
    // Full-scale white noise in the processed signal: a flat spectrum near −33 dB,
    // drawn on −90 … 0 dB over the plot's height (about y 145).
    juce::Random random(1);
    // A fixed seed makes the noise, and so the spectrum, the same on every run.
    std::vector<float> noise(4096);
    for (auto& sample : noise) sample = 2.0f * random.nextFloat() - 1.0f;
    const std::vector<float> silence(4096, 0.0f);
    // Only the second buffer, the processed signal, carries energy; the first stays silent.
    analysis_.update(silence.data(), noise.data(), 48000.0);

    // The probe lies at 3 kHz, at y 170, below the spectrum's level near y 145. It keeps the
    // background colour until the spectrum is switched on.
    const juce::Point<int> probe(juce::roundToInt(frequencyToX(3000.0, 36.0f, 728.0f)), 170);
    const auto without = render(editor_).getPixelAt(probe.x, probe.y);
    editor_.setShowSpectrum(true);
    const auto with = render(editor_).getPixelAt(probe.x, probe.y);
    EXPECT_TRUE(nearColour(without, palette().background));
    EXPECT_FALSE(nearColour(with, palette().background, 4));
}

}  // namespace
}  // namespace vmp::ui
