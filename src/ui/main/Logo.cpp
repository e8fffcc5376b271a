/*
 * Draws the logo into a fresh transparent 64-pixel ARGB image: a rounded square with a diagonal
 * accent-to-accent2 gradient, an inset square in the background colour, and nine mirrored bars.
 * Colours are read from the palette at call time, so an image made before a theme change keeps the
 * old colours.
 */
#include "ui/main/Logo.h"

#include <array>

#include "ui/look/Palette.h"

namespace vmp::ui {

juce::Image makeLogoImage() {
    constexpr int kSize = 64;
    constexpr std::array<float, 9> kBarHeights{0.18f, 0.32f, 0.52f, 0.74f, 0.92f, 0.74f, 0.52f, 0.32f, 0.18f};
    const Palette& p = palette();
    juce::Image image(juce::Image::ARGB, kSize, kSize, true);
    juce::Graphics g(image);

    g.setGradientFill(juce::ColourGradient(p.accent, 0.0f, 0.0f, p.accent2, 64.0f, 64.0f, false));
    g.fillRoundedRectangle(2.56f, 2.56f, 58.88f, 58.88f, 14.08f);
    g.setColour(p.background);
    g.fillRoundedRectangle(7.04f, 7.04f, 49.92f, 49.92f, 10.88f);

    for (std::size_t i = 0; i < kBarHeights.size(); ++i) {
        // b is half a bar's height around the centre line at y 32: the tallest, 0.92, gives about
        // 15.9 px each way. Each step of i moves the bar 4.864 px right and its colour one eighth
        // toward accent2, reaching it at the ninth bar.
        const float b = kBarHeights[i] * 64.0f * 0.27f;
        const float index = static_cast<float>(i);
        g.setColour(p.accent.interpolatedWith(p.accent2, index * 0.125f));
        g.fillRoundedRectangle(11.04f + 4.864f * index, 32.0f - b, 3.008f, 2.0f * b, 1.504f);
    }
    return image;
}

}  // namespace vmp::ui
