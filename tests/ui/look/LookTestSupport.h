#pragma once

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "i18n/Translation.h"
#include "ui/look/Palette.h"

namespace vmp::ui::test {

// The component painted into a transparent image, as the screen would show it.
inline juce::Image render(juce::Component& component) {
    juce::Image image(juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g(image);
    component.paintEntireComponent(g, false);
    return image;
}

inline bool sameImage(const juce::Image& a, const juce::Image& b) {
    if (a.getBounds() != b.getBounds()) return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y)) return false;
    return true;
}

// Channels within a few steps: blending and premultiplied storage round.
inline ::testing::AssertionResult nearColour(juce::Colour actual, juce::Colour expected, int tolerance = 2) {
    const auto far = [tolerance](juce::uint8 a, juce::uint8 b) {
        return std::abs(int(a) - int(b)) > tolerance;
    };
    if (far(actual.getAlpha(), expected.getAlpha()) || far(actual.getRed(), expected.getRed()) ||
        far(actual.getGreen(), expected.getGreen()) || far(actual.getBlue(), expected.getBlue()))
        return ::testing::AssertionFailure()
               << actual.toDisplayString(true) << " instead of " << expected.toDisplayString(true);
    return ::testing::AssertionSuccess();
}

// The framework for painting, the light theme and German at the start of each
// test, and German again afterwards: palette and language are process-wide.
class LookTest : public ::testing::Test {
  protected:
    LookTest() { applyTheme(false); }
    ~LookTest() override {
        setLanguage("de");
        applyTheme(false);
    }

    juce::ScopedJuceInitialiser_GUI gui_;
};

}  // namespace vmp::ui::test
