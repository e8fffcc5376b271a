// The voice-activation meter: threshold dragging, its callbacks, the status
// line and the level's colour.
#include "ui/controls/ActivationMeter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/ui/controls/ControlTestSupport.h"

namespace vmp::ui {
namespace {

using test::mouseAt;
using test::nearColour;
using test::render;

// Each threshold change is recorded and each commit is counted, so the tests can check both
// callbacks.
class ActivationMeterTest : public test::LookTest {
  protected:
    ActivationMeterTest() {
        // The threshold sits at x = 2 + (dB + 80) * 5, so -80 dB is at x 2 and 0 dB at x 402.
        meter_.setBounds(0, 0, 404, 64);  // bar width 400: 5 px per dB from x 2
        meter_.onThresholdChange = [this](float db) { changes_.push_back(db); };
        meter_.onThresholdCommit = [this] { ++commits_; };
    }

    ActivationMeter meter_;
    std::vector<float> changes_;
    int commits_ = 0;
};

TEST_F(ActivationMeterTest, DraggingSetsTheThresholdInHalfDecibelStepsFromMinus80To0) {
    // Pairs of drag x and expected threshold. 102.3 lies 20.06 dB above -80, about -59.94, which
    // rounds to -60. 103.5 gives -59.7 and 104.6 gives -59.48, both rounding to -59.5. Positions
    // outside the bar clamp to -80 or 0.
    const std::pair<float, float> cases[] = {
        {-50.0f, -80.0f}, {2.0f, -80.0f},   {202.0f, -40.0f}, {102.3f, -60.0f},
        {103.5f, -59.5f}, {104.6f, -59.5f}, {402.0f, 0.0f},   {1000.0f, 0.0f},
    };
    // The press itself reports one change, before the drags.
    meter_.mouseDown(mouseAt(meter_, {300.0f, 20.0f}));
    for (const auto& [x, expected] : cases) {
        meter_.mouseDrag(mouseAt(meter_, {x, 20.0f}));
        EXPECT_FLOAT_EQ(meter_.threshold(), expected) << x;
        EXPECT_FLOAT_EQ(changes_.back(), expected) << x;
        EXPECT_FLOAT_EQ(std::fmod(changes_.back() * 2.0f, 1.0f), 0.0f) << x;
    }
    // One change for each drag plus the one from the press.
    EXPECT_EQ(changes_.size(), std::size(cases) + 1);
    EXPECT_EQ(commits_, 0);
    // Only the release commits, even though the drags changed the threshold.
    meter_.mouseUp(mouseAt(meter_, {1000.0f, 20.0f}));
    EXPECT_EQ(commits_, 1);
}

TEST_F(ActivationMeterTest, APressAloneSetsTheThreshold) {
    // x 302 lies 300 px, or 60 dB, above -80 dB, so the threshold is -20 dB.
    meter_.mouseDown(mouseAt(meter_, {302.0f, 20.0f}));
    ASSERT_EQ(changes_.size(), 1u);
    EXPECT_FLOAT_EQ(changes_[0], -20.0f);
}

TEST_F(ActivationMeterTest, StatusNamesTheGateStateAndTheThresholdWithOneDecimal) {
    struct Case {
        bool open, enabled;
        float threshold;
        const char* text;
    };
    const Case cases[] = {
        {true, true, -45.0f, "MIKRO OFFEN   ·   Schwelle -45.0 dB"},
        {false, true, -37.5f, "stumm (unter Schwelle)   ·   Schwelle -37.5 dB"},
        {true, false, 0.0f, "Sprachaktivierung aus – Mikro immer offen   ·   Schwelle 0.0 dB"},
        {false, false, -80.0f, "Sprachaktivierung aus – Mikro immer offen   ·   Schwelle -80.0 dB"},
    };
    for (const auto& c : cases) {
        // The level (-30) does not affect the text; only the gate state and the threshold do.
        meter_.setGateState(-30.0f, c.threshold, c.open, c.enabled);
        EXPECT_EQ(meter_.statusText(), juce::String::fromUTF8(c.text));
    }
}

TEST_F(ActivationMeterTest, LevelRisesAtOnceAndFallsBy35PercentOfTheDifference) {
    meter_.setGateState(-20.0f, -45.0f, true, true);
    EXPECT_FLOAT_EQ(meter_.displayedLevel(), -20.0f);
    meter_.setGateState(-60.0f, -45.0f, false, true);
    // A falling level moves 35 % of the way: -20 + 0.35 * (-60 - (-20)) = -34.
    EXPECT_FLOAT_EQ(meter_.displayedLevel(), -34.0f);
    EXPECT_FLOAT_EQ(meter_.rawLevel(), -60.0f);
}

TEST_F(ActivationMeterTest, TheLevelIsGreenWhileOpenAmberWhileClosedAndGreyWhenOff) {
    // Level −40 dB ends at x 202; the threshold sits at −70 dB, x 52, left of the probe.
    const juce::Point<int> probe(150, 13);  // above the status text
    // Open and enabled: green.
    meter_.setGateState(-40.0f, -70.0f, true, true);
    EXPECT_TRUE(nearColour(render(meter_).getPixelAt(probe.x, probe.y), palette().good));

    // Voice activation off: grey, whichever way the gate stands.
    meter_.setGateState(-40.0f, -70.0f, false, false);
    EXPECT_TRUE(nearColour(render(meter_).getPixelAt(probe.x, probe.y), palette().textMuted));

    meter_.setGateState(-40.0f, -70.0f, false, true);
    // Amber is the warn colour at alpha 0xA6 blended over the background; the tolerance of 3
    // allows for rounding in that blend.
    const auto amber =
        palette().background.overlaidWith(palette().warn.withAlpha(static_cast<juce::uint8>(0xA6)));
    EXPECT_TRUE(nearColour(render(meter_).getPixelAt(probe.x, probe.y), amber, 3));
    // Right of the level: the empty bar.
    EXPECT_TRUE(nearColour(render(meter_).getPixelAt(260, 13), palette().background));
}

}  // namespace
}  // namespace vmp::ui
