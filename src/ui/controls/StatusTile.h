#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace vmp::ui {

// A small card: a coloured dot, a title and a value of up to two lines.
// Message thread only.
class StatusTile : public juce::Component {
  public:
    explicit StatusTile(const juce::String& title);

    // Repaints only when the text or the colour changes.
    void setTileValue(const juce::String& text, juce::Colour dotColour);

    const juce::String& value() const { return value_; }
    // textMuted until a value was set.
    juce::Colour dotColour() const;

    void paint(juce::Graphics& g) override;

  private:
    const juce::String title_;
    juce::String value_;
    // Empty: the palette's textMuted at painting time.
    std::optional<juce::Colour> dot_;
};

}  // namespace vmp::ui
