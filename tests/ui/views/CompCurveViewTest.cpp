// The compressor curve: make-up included, the live point, the colours.
#include "ui/views/CompCurveView.h"

#include <gtest/gtest.h>

#include <cmath>

#include "chain/Compressor.h"
#include "tests/ui/controls/ControlTestSupport.h"

namespace vmp::ui {
namespace {

using test::nearColour;
using test::render;

// Threshold −22 dB, ratio 3 and knee 6 dB; with autoMakeup set, the computed make-up replaces the
// fixed 3 dB, as the first test shows.
class CompCurveViewTest : public test::LookTest {
  protected:
    CompCurveViewTest() {
        comp_.thresholdDb = -22.0f;
        comp_.ratio = 3.0f;
        comp_.kneeDb = 6.0f;
        comp_.makeupDb = 3.0f;
        comp_.autoMakeup = true;
        view_.setParams(comp_);
        view_.setBounds(0, 0, 230, 262);  // square plot of side 182
    }

    // The row nearest to y in column x whose colour is closest to the colour.
    static int closestRow(const juce::Image& image, int x, juce::Colour colour) {
        int best = -1;
        // The start value is larger than any possible RGB distance (at most 765), so the first row
        // always becomes best; -1 comes back only for an image with no rows.
        int bestDistance = 1 << 30;
        for (int y = 0; y < image.getHeight(); ++y) {
            const auto p = image.getPixelAt(x, y);
            // Manhattan distance over red, green and blue; alpha is ignored.
            const int distance = std::abs(p.getRed() - colour.getRed()) +
                                 std::abs(p.getGreen() - colour.getGreen()) +
                                 std::abs(p.getBlue() - colour.getBlue());
            if (distance < bestDistance) {
                best = y;
                bestDistance = distance;
            }
        }
        return best;
    }

    ChainParams::Comp comp_;
    CompCurveView view_;
};

TEST_F(CompCurveViewTest, WithAutoMakeupTheCurveLiesAutoMakeupAboveTheStaticCurve) {
    // More than 1 dB is required because 1 dB on this plot is about 182/60 ≈ 3 px, well above the
    // 1.5 px tolerance, so the shift is measurable.
    const float makeup = autoMakeupDb(-22.0f, 3.0f, 6.0f);
    ASSERT_GT(makeup, 1.0f);
    EXPECT_FLOAT_EQ(view_.makeupDb(), makeup);
    EXPECT_FLOAT_EQ(view_.curveOutputDb(-14.0f) - compressorCurve(-14.0f, -22.0f, 3.0f, 6.0f), makeup);

    // With autoMakeup off, the fixed makeupDb of 3 dB is what lifts the curve.
    comp_.autoMakeup = false;
    view_.setParams(comp_);
    EXPECT_FLOAT_EQ(view_.curveOutputDb(-14.0f) - compressorCurve(-14.0f, -22.0f, 3.0f, 6.0f), 3.0f);
}

TEST_F(CompCurveViewTest, TheDrawnCurvePassesThroughTheLiftedPoint) {
    // curvePoint maps an input level to the pixel of the lifted curve, so the accent-coloured row
    // in that column should lie within 1.5 px of it.
    const auto lifted = view_.curvePoint(-14.0f);
    const int column = juce::roundToInt(lifted.x);
    const int row = closestRow(render(view_), column, palette().accent);
    EXPECT_NEAR(row, lifted.y, 1.5);

    // Without make-up the same column's curve lies lower by make-up · side / 60.
    comp_.autoMakeup = false;
    comp_.makeupDb = 0.0f;
    view_.setParams(comp_);
    const int flat = closestRow(render(view_), column, palette().accent);
    // The plot spans 60 dB over 182 px, so each decibel of make-up moves the curve about 3.03 px
    // down.
    EXPECT_NEAR(flat - row, autoMakeupDb(-22.0f, 3.0f, 6.0f) * 182.0f / 60.0f, 1.5);
}

TEST_F(CompCurveViewTest, TheLivePointSitsOnTheCurveOnlyAboveMinus60Db) {
    const auto at = view_.curvePoint(-30.0f).roundToInt();
    // At −30 dB the live point is drawn white exactly on the curve.
    view_.setInputLevel(-30.0f);
    EXPECT_TRUE(nearColour(render(view_).getPixelAt(at.x, at.y), juce::Colours::white));

    // At −60 dB no point is drawn; the wider tolerance of 30 rules out any whitish pixel there.
    view_.setInputLevel(-60.0f);
    EXPECT_FALSE(nearColour(render(view_).getPixelAt(at.x, at.y), juce::Colours::white, 30));
}

TEST_F(CompCurveViewTest, ADisabledCompressorDrawsItsCurveMuted) {
    // Disabled, the curve keeps its shape but is drawn in textMuted instead of accent.
    comp_.enabled = false;
    view_.setParams(comp_);
    const auto at = view_.curvePoint(-45.0f);
    const auto image = render(view_);
    EXPECT_NEAR(closestRow(image, juce::roundToInt(at.x), palette().textMuted), at.y, 1.5);
}

}  // namespace
}  // namespace vmp::ui
