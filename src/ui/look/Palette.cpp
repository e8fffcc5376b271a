/*
 * Keeps the one process-wide palette and fills it from a fixed light or dark set. applyTheme
 * replaces the whole palette and then lets an accent with alpha override accent and accent2, so
 * every component sees the change on its next paint. uiFont decides the interface face once per
 * process.
 */
#include "ui/look/Palette.h"

namespace vmp::ui {
namespace {

Palette lightSet() {
    Palette p;
    p.background = juce::Colour(0xFFF4F6FA);
    p.surface = juce::Colour(0xFFFFFFFF);
    p.panel = juce::Colour(0xFFFFFFFF);
    p.field = juce::Colour(0xFFEEF1F6);
    p.border = juce::Colour(0xFFDDE2EA);
    p.text = juce::Colour(0xFF171A22);
    p.textDim = juce::Colour(0xFF586072);
    p.textMuted = juce::Colour(0xFF8C94A4);
    p.accent = juce::Colour(0xFF6D4AFF);
    p.accent2 = juce::Colour(0xFF2F7CF6);
    p.good = juce::Colour(0xFF0F9D63);
    p.warn = juce::Colour(0xFFC77C00);
    p.bad = juce::Colour(0xFFE03E4B);
    p.orange = juce::Colour(0xFFEC7A1C);
    p.isDark = false;
    return p;
}

Palette darkSet() {
    Palette p;
    p.background = juce::Colour(0xFF17191E);
    p.surface = juce::Colour(0xFF1C1F25);
    p.panel = juce::Colour(0xFF22262D);
    p.field = juce::Colour(0xFF2A2F38);
    p.border = juce::Colour(0xFF353B46);
    p.text = juce::Colour(0xFFE7E9EF);
    p.textDim = juce::Colour(0xFF9AA1AE);
    p.textMuted = juce::Colour(0xFF6B7280);
    p.accent = juce::Colour(0xFF8B7CFF);
    p.accent2 = juce::Colour(0xFF4FA3FF);
    p.good = juce::Colour(0xFF3ECF8E);
    p.warn = juce::Colour(0xFFFFB84D);
    p.bad = juce::Colour(0xFFFF5C6C);
    p.orange = juce::Colour(0xFFFF9F43);
    p.isDark = true;
    return p;
}

// The second accent: hue turned by 0.08, brightness scaled for the set.
juce::Colour derivedAccent2(juce::Colour accent, bool dark) {
    float hue = 0.0f, saturation = 0.0f, brightness = 0.0f;
    accent.getHSB(hue, saturation, brightness);
    // fmod wraps the hue into the range 0 to 1: a hue of 0.95 turns to 1.03 and becomes 0.03.
    const float turned = std::fmod(hue + 0.08f, 1.0f);
    // The brightness is clamped at 1, so a bright accent in the dark set does not exceed full
    // brightness.
    const float scaled = std::min(brightness * (dark ? 1.1f : 0.95f), 1.0f);
    return juce::Colour::fromHSV(turned, saturation, scaled, accent.getFloatAlpha());
}

}  // namespace

Palette& palette() {
    // The palette is built on the first call; from then on, every caller gets a reference to the
    // same object.
    static Palette current = lightSet();
    return current;
}

void applyTheme(bool dark, juce::Colour accent) {
    Palette& p = palette();
    // The whole set is replaced first, so an accent from an earlier call never survives a call
    // without one.
    p = dark ? darkSet() : lightSet();
    // The ARGB value is above 0x00FFFFFF exactly when alpha is nonzero. The default, transparent
    // black, keeps the set's own accent and accent2.
    if (accent.getARGB() > 0x00FFFFFFu) {
        p.accent = accent;
        p.accent2 = derivedAccent2(accent, dark);
    }
}

juce::Font uiFont(float height, bool bold) {
#if JUCE_WINDOWS
    // The framework's Windows default (Verdana) has no arrows or minus sign,
    // and its text drawing there does not fall back to another face.
    static const juce::String face = "Segoe UI";
#else
    // Read once, on the first call.
    static const juce::String face = juce::Font::getDefaultSansSerifFontName();
#endif
    return juce::Font(face, height, bold ? juce::Font::bold : juce::Font::plain);
}

}  // namespace vmp::ui
