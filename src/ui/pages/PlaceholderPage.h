#pragma once

#include "ui/Page.h"

namespace vmp::ui {

// A page whose content is not built yet: it shows its title only.
class PlaceholderPage : public Page {
  public:
    PlaceholderPage(AppState& state, const juce::String& title);
    int contentHeightFor(int width) override;

  private:
    class Heading : public juce::Component {
      public:
        explicit Heading(const juce::String& title) : title_(title) {}
        void paint(juce::Graphics& g) override;

      private:
        juce::String title_;
    };
    Heading heading_;
};

}  // namespace vmp::ui
