/*
 * Paints a side-bar page button from its toggle state: selected draws an accent tint and a thin
 * accent bar at the left, hover a faint field-coloured fill, and the label is translated at draw
 * time, so a language change shows on the next paint.
 */
#include "ui/main/NavButton.h"

#include "i18n/Translation.h"
#include "ui/look/Palette.h"

namespace vmp::ui {

MainComponent::NavButton::NavButton(int pageIndex, const juce::String& title)
    : juce::Button(title), pageIndex_(pageIndex) {}

void MainComponent::NavButton::paintButton(juce::Graphics& g, bool highlighted, bool) {
    const Palette& p = palette();
    const auto area = juce::Rectangle<float>(8.0f, 2.0f, static_cast<float>(getWidth() - 16),
                                             static_cast<float>(getHeight() - 4));
    const bool selected = getToggleState();
    if (selected) {
        g.setColour(p.accent.withAlpha(static_cast<juce::uint8>(0x2E)));
        g.fillRoundedRectangle(area, 8.0f);
        g.setColour(p.accent);
        // The bar keeps 10 px from top and bottom: on a 42 px button it spans y 10 to 32, 22 px
        // tall.
        g.fillRoundedRectangle(8.0f, 10.0f, 3.0f, static_cast<float>(getHeight() - 4 - 16), 1.5f);
    } else if (highlighted) {
        g.setColour(p.field.withAlpha(static_cast<juce::uint8>(0x99)));
        g.fillRoundedRectangle(area, 8.0f);
    }
    g.setColour(selected ? p.text : p.textDim);
    g.setFont(uiFont(14.5f, selected));
    // The text starts at x 24, right of the bar, and ends 8 px before the right edge, where the
    // rounded background ends.
    g.drawText(vmp::translate(getButtonText()), 24, 2, getWidth() - 16 + 8 - 24, getHeight() - 4,
               juce::Justification::centredLeft, true);
}

}  // namespace vmp::ui
