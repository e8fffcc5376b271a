// The tone curves: axes, which bands are drawn, and the shaded region above
// the microphone's bandwidth.
#include "ui/views/ToneBalanceView.h"

#include <gtest/gtest.h>

#include "calibration/Measurements.h"
#include "tests/ui/look/LookTestSupport.h"

namespace vmp::ui {
namespace {

using test::nearColour;
using test::render;

class ToneBalanceViewTest : public test::LookTest {
  protected:
    // With 500 × 266 bounds, the plot spans x 44 … 486 and y 36 … 236.
    ToneBalanceViewTest() { view_.setBounds(0, 0, 500, 266); }  // plot 442 × 200 from (44, 36)

    // Before and target stay at −20 dB across every band, and only the after level and the
    // bandwidth vary. All four lists have kToneBandCount entries, so the view accepts them.
    static ToneData flatData(float afterDb, float bandwidthHz) {
        ToneData data;
        data.bandCentres.assign(kToneBandCentres.begin(), kToneBandCentres.end());
        data.before.assign(kToneBandCount, -20.0f);
        data.target.assign(kToneBandCount, -20.0f);
        data.after.assign(kToneBandCount, afterDb);
        data.bandwidthHz = bandwidthHz;
        return data;
    }

    // Whether a pixel near (x, y) has the colour.
    static bool colourNear(const juce::Image& image, float x, float y, juce::Colour colour) {
        // The check searches ±2 px vertically with tolerance 12, so an antialiased thin curve is
        // still found next to the rounded point.
        for (int dy = -2; dy <= 2; ++dy)
            if (nearColour(image.getPixelAt(juce::roundToInt(x), juce::roundToInt(y) + dy), colour, 12))
                return true;
        return false;
    }

    ToneBalanceView view_;
};

// 36 dB span 200 px, so 0 dB lies 12/36 of the way down: 36 + 66.67 = 102.67. Levels below −24 dB
// stay on the bottom edge.
TEST_F(ToneBalanceViewTest, TheAxesSpan90HzTo14kHzAndMinus24To12Db) {
    EXPECT_FLOAT_EQ(view_.xFor(90.0), 44.0f);
    EXPECT_FLOAT_EQ(view_.xFor(14000.0), 486.0f);
    EXPECT_FLOAT_EQ(view_.yFor(12.0f), 36.0f);
    EXPECT_FLOAT_EQ(view_.yFor(-24.0f), 236.0f);
    EXPECT_FLOAT_EQ(view_.yFor(-40.0f), 236.0f);  // clamped
    EXPECT_FLOAT_EQ(view_.yFor(0.0f), 36.0f + 200.0f / 3.0f);
}

// After one after value is removed, the lists differ in length, and the render matches the bare
// card pixel for pixel.
TEST_F(ToneBalanceViewTest, OnlyTheCardIsDrawnUnlessAllFourListsMatch) {
    const auto empty = render(view_);
    auto data = flatData(3.0f, 20000.0f);
    data.after.pop_back();
    view_.setData(data);
    EXPECT_FALSE(view_.hasCurves());
    EXPECT_TRUE(test::sameImage(render(view_), empty));
    view_.setData(flatData(3.0f, 20000.0f));
    EXPECT_TRUE(view_.hasCurves());
    EXPECT_FALSE(test::sameImage(render(view_), empty));
}

// With a 4480 Hz bandwidth, the after curve stops somewhere between 4.5 kHz and 8 kHz.
TEST_F(ToneBalanceViewTest, TheAfterCurveEndsJustAboveTheBandwidthWhichIsShaded) {
    view_.setData(flatData(3.0f, 4480.0f));
    const auto image = render(view_);
    const float y = view_.yFor(3.0f);
    EXPECT_TRUE(colourNear(image, view_.xFor(1000.0), y, palette().accent));
    EXPECT_TRUE(
        colourNear(image, view_.xFor(4500.0), y, palette().accent));  // 5 kHz is within 1.15 · 4480 Hz
    EXPECT_FALSE(colourNear(image, view_.xFor(8000.0), y, palette().accent));
    // Right of the bandwidth the plot is darker than the card left of it.
    const int row = juce::roundToInt(view_.yFor(-21.0f));
    EXPECT_NE(image.getPixelAt(juce::roundToInt(view_.xFor(9000.0)), row),
              image.getPixelAt(juce::roundToInt(view_.xFor(2000.0)), row));
    EXPECT_TRUE(nearColour(image.getPixelAt(juce::roundToInt(view_.xFor(2000.0)), row), palette().panel));
}

}  // namespace
}  // namespace vmp::ui
