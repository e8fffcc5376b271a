#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vmp::ui {

// A line of text composed when it is painted, for sentences with a name in
// them that the dictionary cannot hold whole: the composer translates the
// pieces around the name. Message thread only.
class ComposedLabel : public juce::Component {
  public:
    ComposedLabel(std::function<juce::String()> compose, juce::Font font, bool dim);

    // The text in the active language, as painted.
    juce::String text() const { return compose_(); }

    void paint(juce::Graphics& g) override;

  private:
    std::function<juce::String()> compose_;
    juce::Font font_;
    bool dim_;
};

}  // namespace vmp::ui
