/*
 * Builds a label in the palette's dim colour at 13 pt and returns it; the caller owns the label
 * and adds it to a parent.
 */
#include "ui/controls/HintLabel.h"

#include "ui/look/Palette.h"

namespace vmp::ui {

std::unique_ptr<juce::Label> makeHintLabel(const juce::String& text) {
    auto label = std::make_unique<juce::Label>(juce::String(), text);
    label->setFont(uiFont(13.0f));
    label->setColour(juce::Label::textColourId, palette().textDim);
    label->setJustificationType(juce::Justification::topLeft);
    // A minimum scale of 1.0 means the text is never squeezed horizontally to fit.
    label->setMinimumHorizontalScale(1.0f);
    return label;
}

}  // namespace vmp::ui
