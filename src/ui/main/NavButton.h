#pragma once

#include "ui/main/MainComponent.h"

namespace vmp::ui {

// A side-bar button that selects one page; the title is translated when drawn.
class MainComponent::NavButton : public juce::Button {
  public:
    NavButton(int pageIndex, const juce::String& title);
    int pageIndex() const { return pageIndex_; }

    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;

  private:
    int pageIndex_;
};

}  // namespace vmp::ui
