// The knob: its default value and the two ways back to it, the skew, the
// value text and the layout of caption and control.
#include "ui/controls/Knob.h"

#include <gtest/gtest.h>

#include "tests/ui/controls/ControlTestSupport.h"

namespace vmp::ui {
namespace {

using test::mouseAt;

// The fixture only brings the framework and the light theme.
class KnobTest : public test::LookTest {};

struct DefaultCase {
    double minimum, maximum, step, skewMidpoint, expected;
};

// As the cases show, a range that crosses zero defaults to 0. Otherwise a positive midpoint is
// used, clamped to the maximum (150 in 0…100 gives 100), and in every other case the default is
// the minimum.
const DefaultCase kDefaultCases[] = {
    {-24.0, 24.0, 0.1, 0.0, 0.0},     // across zero
    {-60.0, 6.0, 0.5, -20.0, 0.0},    // across zero, midpoint ignored
    {20.0, 400.0, 1.0, 80.0, 80.0},   // the skew midpoint
    {0.0, 100.0, 1.0, 0.0, 0.0},      // no positive midpoint: the minimum
    {0.1, 5.0, 0.1, 0.0, 0.1},        // the minimum
    {-60.0, -6.0, 0.5, 0.0, -60.0},   // all negative: the minimum
    {0.0, 100.0, 1.0, 150.0, 100.0},  // a midpoint above the range is clamped
};

// Each knob is first moved to maximum − step, for example 399 in 20…400. The ASSERT_NE makes sure
// the later return to the default is a visible change.
TEST_F(KnobTest, DoubleClickReturnsToTheDefaultValue) {
    for (const auto& c : kDefaultCases) {
        Knob knob("Test", c.minimum, c.maximum, c.step, {}, c.skewMidpoint);
        knob.setBounds(0, 0, 84, 94);
        EXPECT_DOUBLE_EQ(knob.defaultValue(), c.expected) << c.minimum << " … " << c.maximum;
        knob.slider().setValue(c.maximum - c.step);
        ASSERT_NE(knob.slider().getValue(), c.expected);
        knob.slider().mouseDoubleClick(mouseAt(knob.slider(), {42, 30}));
        EXPECT_DOUBLE_EQ(knob.slider().getValue(), c.expected) << c.minimum << " … " << c.maximum;
    }
}

// A plain press and release leaves the value alone. An alt press alone, with no mouseUp, is enough
// to reset it.
TEST_F(KnobTest, AltClickReturnsToTheDefaultValueAndAPlainClickDoesNot) {
    for (const auto& c : kDefaultCases) {
        Knob knob("Test", c.minimum, c.maximum, c.step, {}, c.skewMidpoint);
        knob.setBounds(0, 0, 84, 94);
        const double moved = c.maximum - c.step;
        knob.slider().setValue(moved);
        knob.slider().mouseDown(mouseAt(knob.slider(), {42, 30}));
        knob.slider().mouseUp(mouseAt(knob.slider(), {42, 30}));
        EXPECT_DOUBLE_EQ(knob.slider().getValue(), moved);

        const auto alt =
            juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier);
        knob.slider().mouseDown(mouseAt(knob.slider(), {42, 30}, alt));
        EXPECT_DOUBLE_EQ(knob.slider().getValue(), c.expected) << c.minimum << " … " << c.maximum;
    }
}

// A midpoint of 80 in 20…400 puts 80 at half of the travel. A midpoint on either bound, or outside
// the range, leaves the skew factor at 1, which is linear.
TEST_F(KnobTest, AMidpointInsideTheRangeSitsAtHalfTheTravel) {
    Knob skewed("Frequenz", 20.0, 400.0, 1.0, " Hz", 80.0);
    EXPECT_NEAR(skewed.slider().valueToProportionOfLength(80.0), 0.5, 1e-9);

    for (const double outside : {0.0, 20.0, 400.0, 500.0}) {
        Knob linear("Frequenz", 20.0, 400.0, 1.0, " Hz", outside);
        EXPECT_DOUBLE_EQ(linear.slider().getSkewFactor(), 1.0) << outside;
    }
}

// With one decimal, −3.24 shows as "-3.2 dB". A count of −2 shows 12.6 as "13 ms". The final true
// switches to the frequency text, so "2,5k" parses to 2500.
TEST_F(KnobTest, ShowsDecimalsAndSuffixOrTheFrequencyText) {
    Knob gain("Gain", -18.0, 18.0, 0.1, " dB", 0.0, 1);
    EXPECT_EQ(gain.slider().getTextFromValue(-3.24), "-3.2 dB");
    EXPECT_DOUBLE_EQ(gain.slider().getValueFromText("4.5 dB"), 4.5);

    Knob release("Release", 5.0, 1000.0, 1.0, " ms", 80.0, -2);
    EXPECT_EQ(release.slider().getTextFromValue(12.6), "13 ms");

    Knob frequency("Frequenz", 20.0, 20000.0, 1.0, {}, 1000.0, 0, true);
    EXPECT_EQ(frequency.slider().getTextFromValue(80.0), "80 Hz");
    EXPECT_EQ(frequency.slider().getTextFromValue(1500.0), "1.50 kHz");
    EXPECT_DOUBLE_EQ(frequency.slider().getValueFromText("2,5k"), 2500.0);
}

// At 94 px high the caption takes the top 18 and the slider the remaining 76. The value box is 80
// × 18 and editable.
TEST_F(KnobTest, CaptionAboveARotaryControlWithItsValueBoxBelow) {
    Knob knob("Schwelle", -60.0, 0.0, 0.5, " dB");
    knob.setBounds(0, 0, 84, 94);
    EXPECT_EQ(knob.caption().getBounds(), juce::Rectangle<int>(0, 0, 84, 18));
    EXPECT_EQ(knob.slider().getBounds(), juce::Rectangle<int>(0, 18, 84, 76));
    EXPECT_EQ(knob.caption().getText(), "Schwelle");
    EXPECT_EQ(knob.slider().getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_EQ(knob.slider().getTextBoxPosition(), juce::Slider::TextBoxBelow);
    EXPECT_EQ(knob.slider().getTextBoxWidth(), 80);
    EXPECT_EQ(knob.slider().getTextBoxHeight(), 18);
    EXPECT_TRUE(knob.slider().isTextBoxEditable());
}

}  // namespace
}  // namespace vmp::ui
