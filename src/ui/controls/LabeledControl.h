#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vmp::ui {

// A caption above one control (usually a combo box) that the owner keeps.
// Message thread only.
class LabeledControl : public juce::Component {
  public:
    LabeledControl(const juce::String& caption, juce::Component& control);

    juce::Label& caption() { return caption_; }

    void resized() override;

  private:
    juce::Label caption_;
    juce::Component& control_;
};

}  // namespace vmp::ui
