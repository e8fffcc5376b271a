#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace vmp::ui {

// The fourteen theme colours every component reads when it paints.
// Message thread only.
struct Palette {
    juce::Colour background, surface, panel, field, border, text, textDim, textMuted, accent, accent2, good,
        warn, bad, orange;
    bool isDark = false;
};

// The process-wide palette; the light set with the default accent until the
// first theme is applied.
Palette& palette();

inline const juce::Colour kTransparent{0x00000000};

// The accent colours the settings page offers, the light default first.
inline constexpr std::array<juce::uint32, 8> kAccentSwatches{0xFF6D4AFF, 0xFF2F7CF6, 0xFF0EA5A4, 0xFF16A34A,
                                                             0xFFE8A317, 0xFFF2552C, 0xFFE0336E, 0xFF111827};

// Fills the palette with the dark or light set; an accent with any alpha
// replaces the set's accent and derives accent2 from it.
void applyTheme(bool dark, juce::Colour accent = {});

// The one interface typeface at the given height.
juce::Font uiFont(float height, bool bold = false);

}  // namespace vmp::ui
