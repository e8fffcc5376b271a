/*
 * Turns accent colours into their stored setting text and draws one round, clickable swatch per
 * colour. A swatch compares its colour with the stored setting once, at construction, and reports
 * a click as setting text through onChoose.
 */
#include "ui/look/AccentSwatch.h"

#include <algorithm>

#include "ui/look/Palette.h"
#include "ui/look/Theme.h"

namespace vmp::ui {

juce::String accentSettingText(juce::Colour colour) {
    // A fully transparent colour gives the empty text. Otherwise only the RGB bytes are kept:
    // 0xFF0EA5A4 masks to 0x0EA5A4, its hex "ea5a4" is padded to "0ea5a4", and the result is
    // "#0EA5A4".
    if (colour.getAlpha() == 0) return {};
    return "#" + juce::String::toHexString(static_cast<int>(colour.getARGB() & 0xFFFFFFu))
                     .paddedLeft('0', 6)
                     .toUpperCase();
}

AccentSwatch::AccentSwatch(juce::Colour colour, const juce::String& storedAccent)
    : juce::Button({}), colour_(colour), selected_(accentFromSetting(storedAccent) == colour) {}

void AccentSwatch::paintButton(juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool) {
    // A circle even when the row gives the button a wider than tall cell.
    const auto area = getLocalBounds().toFloat();
    const auto bounds = area.withSizeKeepingCentre(std::min(area.getWidth(), area.getHeight()),
                                                   std::min(area.getWidth(), area.getHeight()));
    // A disabled swatch keeps its colour at 35 % alpha.
    g.setColour(isEnabled() ? colour_ : colour_.withAlpha(0.35f));
    g.fillEllipse(bounds.reduced(3.0f));

    const auto ring = bounds.reduced(1.5f);
    if (selected_) {
        g.setColour(palette().text);
        g.drawEllipse(ring, 2.5f);
    } else if (shouldDrawButtonAsHighlighted) {
        g.setColour(palette().textMuted);
        g.drawEllipse(ring, 1.5f);
    }
}

void AccentSwatch::clicked() {
    if (onChoose) onChoose(accentSettingText(colour_));
}

}  // namespace vmp::ui
