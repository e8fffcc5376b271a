#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vmp::ui {

// The stored form of an accent: "#RRGGBB" in upper case, or "" for a colour
// without alpha (no custom accent).
juce::String accentSettingText(juce::Colour colour);

// A round button offering one accent colour on the settings page. Selected
// when the stored accent setting reads as its colour. Message thread only.
class AccentSwatch : public juce::Button {
  public:
    AccentSwatch(juce::Colour colour, const juce::String& storedAccent);

    juce::Colour colour() const { return colour_; }
    bool isSelected() const { return selected_; }

    // Receives the setting text to store; the owner stores it and rebuilds.
    std::function<void(const juce::String& accentSetting)> onChoose;

  protected:
    void paintButton(juce::Graphics& g, bool shouldDrawButtonAsHighlighted,
                     bool shouldDrawButtonAsDown) override;
    void clicked() override;

  private:
    juce::Colour colour_;
    bool selected_;
};

}  // namespace vmp::ui
