#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <limits>

namespace vmp::ui {

// A skew midpoint outside every range: the knob turns linearly.
inline constexpr double kNoSkew = std::numeric_limits<double>::lowest();

// A captioned rotary control with an editable value box below it. A double
// click or an Alt-click returns it to its default value. Message thread only.
class Knob : public juce::Component {
  public:
    // The skew midpoint counts only strictly inside the range; a negative
    // number of decimals counts as 0.
    Knob(const juce::String& caption, double minimum, double maximum, double step,
         const juce::String& suffix = {}, double skewMidpoint = 0.0, int decimals = 0,
         bool frequencyDisplay = false);

    juce::Slider& slider() { return slider_; }
    juce::Label& caption() { return caption_; }
    double defaultValue() const { return defaultValue_; }

    void resized() override;

  private:
    juce::Label caption_;
    juce::Slider slider_;
    double defaultValue_;
};

}  // namespace vmp::ui
