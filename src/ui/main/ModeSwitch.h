#pragma once

#include "ui/main/MainComponent.h"

namespace vmp::ui {

// Three segments, Simple, Advanced and Studio; a click stores the mode.
class MainComponent::ModeSwitch : public juce::Component {
  public:
    explicit ModeSwitch(AppState& state);

    void paint(juce::Graphics& g) override;
    void mouseUp(const juce::MouseEvent& event) override;

  private:
    AppState& state_;
};

}  // namespace vmp::ui
