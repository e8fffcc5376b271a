// The level meter: ballistics, peak hold on a test clock, the clip flag and
// what each mode paints.
#include "ui/controls/LevelMeter.h"

#include <gtest/gtest.h>

#include "tests/ui/controls/ControlTestSupport.h"

namespace vmp::ui {
namespace {

using test::mouseAt;
using test::nearColour;
using test::render;

// The injected clock returns nowMs_, so peak hold timing depends only on what the test sets. The
// clock starts at 10000 ms.
class LevelMeterTest : public test::LookTest {
  protected:
    LevelMeterTest() {
        meter_.setClock([this] { return nowMs_; });
        meter_.setBounds(0, 0, 40, 216);
    }

    double nowMs_ = 10000.0;
    LevelMeter meter_;
};

// A fall moves 30 % of the gap: −10 + 0.3 × (−40 + 10) = −19, then −19 + 0.3 × (−21) = −25.3. A
// rise to −5 is shown at once.
TEST_F(LevelMeterTest, RisesAtOnceAndFallsByThirtyPercentOfTheDifference) {
    meter_.setLevels(-10.0f, -10.0f);
    EXPECT_FLOAT_EQ(meter_.displayedLevel(), -10.0f);
    meter_.setLevels(-40.0f, -40.0f);
    EXPECT_FLOAT_EQ(meter_.displayedLevel(), -19.0f);
    meter_.setLevels(-40.0f, -40.0f);
    EXPECT_FLOAT_EQ(meter_.displayedLevel(), -25.3f);
    meter_.setLevels(-5.0f, -5.0f);
    EXPECT_FLOAT_EQ(meter_.displayedLevel(), -5.0f);
}

// The hold lasts 1.5 s inclusive. A drop takes the current peak and restarts the timer at that
// moment. A higher peak restarts it too, so 3400 is only 1.4 s after 2000, and 3501 is 1.501 s
// after it.
TEST_F(LevelMeterTest, PeakHoldStaysOneAndAHalfSecondsThenDropsToTheCurrentPeak) {
    struct Step {
        double atMs;
        float peakDb;
        float heldDb;
    };
    const Step steps[] = {
        {0.0, -6.0f, -6.0f},       // taken
        {1000.0, -30.0f, -6.0f},   // held
        {1500.0, -30.0f, -6.0f},   // exactly 1.5 s: still held
        {1501.0, -30.0f, -30.0f},  // dropped to the current peak, new time 1501
        {2000.0, -20.0f, -20.0f},  // a higher peak is taken at once
        {3400.0, -50.0f, -20.0f},  // 1.4 s after it
        {3501.0, -50.0f, -50.0f},
    };
    for (const auto& step : steps) {
        // Every step sits at a 10 s offset, so the times are never near zero.
        nowMs_ = 10000.0 + step.atMs;
        meter_.setLevels(-60.0f, step.peakDb);
        EXPECT_FLOAT_EQ(meter_.peakHold(), step.heldDb) << step.atMs;
    }
}

// The clip threshold is −0.1 dB inclusive. Each case uses a fresh meter, because a clip stays set
// once it is taken.
TEST_F(LevelMeterTest, APeakFromMinusPointOneDbSetsTheClipFlag) {
    const std::pair<float, bool> cases[] = {{-0.11f, false}, {-0.1f, true}, {-0.05f, true}, {3.0f, true}};
    for (const auto& [peak, clipped] : cases) {
        LevelMeter meter;
        meter.setLevels(-20.0f, peak);
        EXPECT_EQ(meter.isClipped(), clipped) << peak;
    }
}

// The strip at (20, 3) shows the border colour until a clip. Fifty quiet updates afterwards do not
// clear it; only the mouse press does.
TEST_F(LevelMeterTest, TheRedClipStripStaysUntilTheMeterIsClicked) {
    const juce::Point<int> strip(20, 3);
    EXPECT_TRUE(nearColour(render(meter_).getPixelAt(strip.x, strip.y), palette().border));

    meter_.setLevels(-3.0f, -0.05f);
    for (int i = 0; i < 50; ++i) meter_.setLevels(-40.0f, -35.0f);
    EXPECT_TRUE(meter_.isClipped());
    EXPECT_TRUE(nearColour(render(meter_).getPixelAt(strip.x, strip.y), palette().bad));

    meter_.mouseDown(mouseAt(meter_, {20.0f, 100.0f}));
    EXPECT_FALSE(meter_.isClipped());
    EXPECT_TRUE(nearColour(render(meter_).getPixelAt(strip.x, strip.y), palette().border));
}

TEST_F(LevelMeterTest, TheLevelBarFillsFromTheBottomToItsLevel) {
    // 216 high: track 212, the bar from y 10 with 204 px for −60 … 0 dB.
    meter_.setLevels(-30.0f, -60.0f);
    const juce::Image image = render(meter_);
    EXPECT_TRUE(nearColour(image.getPixelAt(20, 200), palette().good, 6));
    // −30 dB is half of the 204 px scale, so the bar's top is at y 10 + 102. The pixels 4 px below
    // it are green and those 4 px above are background.
    EXPECT_TRUE(nearColour(image.getPixelAt(20, 10 + 102 + 4), palette().good, 6));
    EXPECT_TRUE(nearColour(image.getPixelAt(20, 10 + 102 - 4), palette().background));
}

// Deeper values are taken at once. A release moves 35 % of the gap: −6 + 0.35 × 6 = −3.9.
TEST_F(LevelMeterTest, ReductionCatchesDeeperValuesAtOnceAndReleasesBy35Percent) {
    // The true argument gives the reduction mode this test and the next one use.
    LevelMeter meter({}, true);
    meter.setReduction(-6.0f);
    EXPECT_FLOAT_EQ(meter.displayedReduction(), -6.0f);
    meter.setReduction(0.0f);
    EXPECT_FLOAT_EQ(meter.displayedReduction(), -3.9f);
    meter.setReduction(-12.0f);
    EXPECT_FLOAT_EQ(meter.displayedReduction(), -12.0f);
}

// −12 dB is half of the 24 dB scale, so the orange runs from y 2 to 102 of the 200 px track. It is
// checked 10 px on either side of that edge.
TEST_F(LevelMeterTest, ReductionGrowsDownFromTheTopInOrangeWithoutAClipStrip) {
    LevelMeter meter({}, true);
    meter.setBounds(0, 0, 40, 204);  // track 200 from y 2, full scale 24 dB
    meter.setReduction(-12.0f);
    const juce::Image image = render(meter);
    EXPECT_TRUE(nearColour(image.getPixelAt(12, 20), palette().orange));
    EXPECT_TRUE(nearColour(image.getPixelAt(12, 2 + 100 - 10), palette().orange));
    EXPECT_TRUE(nearColour(image.getPixelAt(12, 2 + 100 + 10), palette().background));
    EXPECT_TRUE(nearColour(image.getPixelAt(12, 190), palette().background));
}

}  // namespace
}  // namespace vmp::ui
