// The waveform view: its min/max columns, the selection and seek of the
// mouse, and where it draws the lanes, the selection and the playhead.
#include "ui/views/WaveformView.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "tests/ui/controls/ControlTestSupport.h"

namespace vmp::ui {
namespace {

using test::mouseAt;
using test::nearColour;
using test::render;

// The 416 px width leaves an 8 px margin on each side, and the press tests confirm fraction = (x −
// 8) / 400, clamped to 0 … 1.
constexpr int kWidth = 416;  // inner width 400
constexpr int kHeight = 216;

class WaveformViewTest : public test::LookTest {
  protected:
    WaveformViewTest() {
        view_.setBounds(0, 0, kWidth, kHeight);
        // Every seek fraction is collected, so the tests can check that one press gives exactly
        // one seek.
        view_.onSeek = [this](double fraction) { seeks_.push_back(fraction); };
    }

    // Presses and drags happen at y 50, inside lane A.
    void press(float x) { view_.mouseDown(mouseAt(view_, {x, 50.0f})); }
    void drag(float x) { view_.mouseDrag(mouseAt(view_, {x, 50.0f})); }

    WaveformView view_;
    std::vector<double> seeks_;
};

// Both envelopes have 1200 columns. Each column's range always includes zero, so a column of only
// positive samples gets 0 as its minimum.
TEST_F(WaveformViewTest, ColumnsHoldTheSmallestAndLargestSampleWithZeroIncluded) {
    // 600 samples: every sample fills two neighbouring columns.
    std::vector<float> shortTake(600);
    for (size_t k = 0; k < shortTake.size(); ++k) shortTake[k] = (k % 2 == 0 ? 0.5f : -0.25f);
    // 2400 samples: every column takes two, one rising above zero and one below.
    std::vector<float> longTake(2400);
    for (size_t k = 0; k < longTake.size(); ++k) longTake[k] = (k % 2 == 0 ? 0.75f : -0.5f);
    view_.setData(shortTake, longTake);

    const auto& a = view_.envelopeA();
    const auto& b = view_.envelopeB();
    // For A, column i takes sample i / 2: even samples (0.5) give {0, 0.5}, and odd ones (−0.25)
    // give {−0.25, 0}. For B, each column holds a 0.75 sample and a −0.5 sample.
    for (size_t i = 0; i < 1200; ++i) {
        const std::pair<float, float> expected =
            (i / 2) % 2 == 0 ? std::pair{0.0f, 0.5f} : std::pair{-0.25f, 0.0f};
        EXPECT_EQ(a[i], expected) << "A column " << i;
        EXPECT_EQ(b[i], (std::pair{-0.5f, 0.75f})) << "B column " << i;
    }

    // B is all −0.5, and zero is included, so its maximum is 0 rather than −0.5.
    view_.setData({}, std::vector<float>(5000, -0.5f));
    EXPECT_EQ(view_.envelopeA()[600], (std::pair{0.0f, 0.0f})) << "an empty take gives zeros";
    EXPECT_EQ(view_.envelopeB()[1199], (std::pair{-0.5f, 0.0f}));
}

TEST_F(WaveformViewTest, APressSeeksAndClearsTheSelectionADragMarksFromTheAnchor) {
    const std::pair<float, double> presses[] = {
        {8.0f, 0.0f}, {0.0f, 0.0f}, {208.0f, 0.5}, {kWidth - 8.0f, 1.0}, {kWidth + 30.0f, 1.0}};
    for (const auto& [x, fraction] : presses) {
        seeks_.clear();
        press(x);
        ASSERT_EQ(seeks_.size(), 1u) << x;
        EXPECT_DOUBLE_EQ(seeks_[0], fraction) << x;
    }

    // The drag goes from the press at 0.6 to 300 (≈ 0.73) and back to 88 (0.2). The selection
    // stays anchored at 0.6 and is stored with start ≤ end.
    press(248.0f);  // 0.6
    drag(300.0f);
    drag(88.0f);  // back to 0.2
    EXPECT_DOUBLE_EQ(view_.selectionStart(), 0.2);
    EXPECT_DOUBLE_EQ(view_.selectionEnd(), 0.6);
    EXPECT_DOUBLE_EQ(view_.playhead(), 0.0) << "the mouse never moves the playhead";

    press(128.0f);
    EXPECT_EQ(view_.selectionStart(), view_.selectionEnd()) << "a click without drag clears it";

    press(88.0f);
    drag(248.0f);
    // Setting the playhead and then new takes checks that setData resets both the selection and
    // the playhead.
    view_.setPlayhead(0.5);
    view_.setData({0.1f}, {0.1f});
    EXPECT_EQ(view_.selectionStart(), view_.selectionEnd()) << "new takes clear the selection";
    EXPECT_EQ(view_.playhead(), 0.0) << "and the playhead";
}

TEST_F(WaveformViewTest, DrawsTheActiveLaneHighlightedTheSelectionAndThePlayhead) {
    view_.setData(std::vector<float>(1200, 0.9f), std::vector<float>(1200, -0.9f));
    const Palette& p = palette();
    // Lane A spans y 10 ... 106 (middle 58), lane B y 110 ... 206 (middle 158).
    const int column = 108;
    for (const int lane : {0, 1}) {
        view_.setActiveLane(lane);
        const auto image = render(view_);
        EXPECT_TRUE(nearColour(image.getPixelAt(column, 40), lane == 0 ? p.accent2 : p.textMuted)) << lane;
        EXPECT_TRUE(nearColour(image.getPixelAt(column, 180), lane == 1 ? p.accent : p.textMuted)) << lane;
        EXPECT_TRUE(nearColour(image.getPixelAt(column, 80), p.background))
            << "A holds only positive samples";
    }

    // The selection covers 0.25 … 0.5 (x 108 … 208), so x 150 lies inside it and x 250 outside. A
    // playhead at 0.75 lies at x 8 + 300 = 308.
    press(108.0f);  // 0.25
    drag(208.0f);   // 0.5
    view_.setPlayhead(0.75);
    const auto image = render(view_);
    // The selection shade is accent at alpha 0x26 laid over the background.
    const auto shaded = p.background.overlaidWith(p.accent.withAlpha(static_cast<juce::uint8>(0x26)));
    EXPECT_TRUE(nearColour(image.getPixelAt(150, 80), shaded));
    EXPECT_TRUE(nearColour(image.getPixelAt(250, 80), p.background));
    EXPECT_TRUE(nearColour(image.getPixelAt(308, 100), juce::Colours::white));
    EXPECT_NE(image.getPixelAt(308, 3), juce::Colours::white) << "the playhead leaves 6 px free at the top";
}

}  // namespace
}  // namespace vmp::ui
