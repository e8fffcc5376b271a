#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vmp::ui {

// A section's status line: a German text (or a composer for a text with a
// code in it) and a tone, translated and coloured from the palette when
// painted, so a language or theme change shows at once. Up to two lines.
// Message thread only.
class MessageLine : public juce::Component {
  public:
    enum class Tone { Text, Dim, Good, Warn, Bad, Accent };

    MessageLine();

    void show(const juce::String& german, Tone tone);
    // compose returns the text in the active language.
    void showComposed(std::function<juce::String()> compose, Tone tone);

    // As painted.
    juce::String text() const;
    Tone tone() const { return tone_; }
    juce::Colour colour() const;

    void paint(juce::Graphics& g) override;

  private:
    std::function<juce::String()> compose_;
    Tone tone_ = Tone::Dim;
};

}  // namespace vmp::ui
