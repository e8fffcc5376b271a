/*
 * Paints a small status card from a stored title and value. The value is only re-set and repainted
 * through setTileValue. The dot colour falls back to the palette read at paint time until a colour
 * has been given.
 */
#include "ui/controls/StatusTile.h"

#include "i18n/Translation.h"
#include "ui/look/Palette.h"

namespace vmp::ui {

namespace {
constexpr float kCorner = 8.0f;
}

StatusTile::StatusTile(const juce::String& title) : title_(title) {}

juce::Colour StatusTile::dotColour() const {
    return dot_.value_or(palette().textMuted);
}

void StatusTile::setTileValue(const juce::String& text, juce::Colour dotColour) {
    // dot_ starts empty, so the first call always repaints even with an empty text.
    if (text == value_ && dot_ == dotColour) return;
    value_ = text;
    dot_ = dotColour;
    repaint();
}

void StatusTile::paint(juce::Graphics& g) {
    const auto& colours = palette();
    const auto bounds = getLocalBounds().toFloat();
    const int w = getWidth();
    g.setColour(colours.panel);
    g.fillRoundedRectangle(bounds, kCorner);
    g.setColour(colours.border.withAlpha(static_cast<juce::uint8>(0xB2)));
    g.drawRoundedRectangle(bounds.reduced(0.5f), kCorner, 1.0f);

    g.setColour(dotColour());
    g.fillEllipse(12.0f, 14.0f, 8.0f, 8.0f);

    g.setFont(uiFont(12.0f));
    g.setColour(colours.textDim);
    g.drawText(vmp::translate(title_), 28, 8, w - 36, 18, juce::Justification::centredLeft, true);

    g.setFont(uiFont(14.5f, true));
    g.setColour(colours.text);
    // The value is translated at paint time. It fills up to two lines and may be squeezed to 80 %
    // width before it is cut off.
    g.drawFittedText(vmp::translate(value_), 12, 28, w - 20, getHeight() - 32, juce::Justification::topLeft,
                     2, 0.8f);
}

}  // namespace vmp::ui
