/*
 * Calls the composer on every paint, so a change of language shows at the next repaint. The label
 * takes no mouse clicks, so clicks reach the components behind it.
 */
#include "ui/controls/ComposedLabel.h"

#include "ui/look/Palette.h"

namespace vmp::ui {

ComposedLabel::ComposedLabel(std::function<juce::String()> compose, juce::Font font, bool dim)
    : compose_(std::move(compose)), font_(std::move(font)), dim_(dim) {
    setInterceptsMouseClicks(false, false);
}

void ComposedLabel::paint(juce::Graphics& g) {
    g.setFont(font_);
    // dim picks the secondary text colour; otherwise the main text colour is used.
    g.setColour(dim_ ? palette().textDim : palette().text);
    g.drawText(text(), getLocalBounds(), juce::Justification::centredLeft, true);
}

}  // namespace vmp::ui
