/*
 * Builds a caption label over a rotary slider. The default value is computed once and serves both
 * as the start value and as the double-click target. Frequency knobs format and parse their text
 * through formatFrequency and parseFrequency; all other knobs use a plain suffix.
 */
#include "ui/controls/Knob.h"

#include <algorithm>

#include "ui/controls/FrequencyText.h"
#include "ui/look/Palette.h"

namespace vmp::ui {

namespace {
constexpr int kCaptionHeight = 18;
constexpr int kValueBoxWidth = 80;
constexpr int kValueBoxHeight = 18;

// 0 for a range across zero, else the skew midpoint when above 0, else the
// minimum; always inside the range.
double knobDefaultValue(double minimum, double maximum, double skewMidpoint) {
    // Examples: −12 … 12 gives 0; 20 … 20000 with midpoint 1000 gives 1000; 0 … 1 with kNoSkew
    // gives the minimum, 0.
    double value = minimum;
    if (minimum < 0.0 && maximum > 0.0)
        value = 0.0;
    else if (skewMidpoint > 0.0)
        value = skewMidpoint;
    // A midpoint above the maximum is pulled back to the maximum.
    return std::clamp(value, minimum, maximum);
}

}  // namespace

Knob::Knob(const juce::String& caption, double minimum, double maximum, double step,
           const juce::String& suffix, double skewMidpoint, int decimals, bool frequencyDisplay)
    : caption_({}, caption),
      slider_(juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow),
      defaultValue_(knobDefaultValue(minimum, maximum, skewMidpoint)) {
    caption_.setFont(uiFont(13.0f));
    caption_.setColour(juce::Label::textColourId, palette().textDim);
    caption_.setJustificationType(juce::Justification::centred);
    addAndMakeVisible(caption_);

    slider_.setTextBoxStyle(juce::Slider::TextBoxBelow, false, kValueBoxWidth, kValueBoxHeight);
    slider_.setTextBoxIsEditable(true);
    slider_.setRange(minimum, maximum, step);
    // kNoSkew or any midpoint at or outside the ends keeps the knob linear.
    if (skewMidpoint > minimum && skewMidpoint < maximum) slider_.setSkewFactorFromMidPoint(skewMidpoint);
    slider_.setNumDecimalPlacesToDisplay(std::max(decimals, 0));
    if (frequencyDisplay) {
        // The value text carries its own unit.
        slider_.textFromValueFunction = [](double value) { return formatFrequency(value); };
        slider_.valueFromTextFunction = [](const juce::String& text) { return parseFrequency(text); };
    } else {
        slider_.setTextValueSuffix(suffix);
    }
    // Alt is the framework's default single-click modifier for the same reset.
    slider_.setDoubleClickReturnValue(true, defaultValue_);
    // No notification: at construction nothing is bound yet, and nothing should be written.
    slider_.setValue(defaultValue_, juce::dontSendNotification);
    addAndMakeVisible(slider_);
}

void Knob::resized() {
    // The caption takes the top 18 px, or less on a shorter knob.
    caption_.setBounds(0, 0, getWidth(), std::min(getHeight(), kCaptionHeight));
    // The slider and its value box get the rest, clamped at zero height.
    slider_.setBounds(0, kCaptionHeight, getWidth(), std::max(getHeight() - kCaptionHeight, 0));
}

}  // namespace vmp::ui
