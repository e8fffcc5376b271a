/*
 * Draws the hint over the editor after the base class has painted. The hint is translated on every
 * paint, so a change of language shows without rebuilding the field.
 */
#include "ui/controls/HintTextEditor.h"

#include "i18n/Translation.h"
#include "ui/look/Palette.h"

namespace vmp::ui {

HintTextEditor::HintTextEditor(const juce::String& hint, juce::juce_wchar maskCharacter)
    : juce::TextEditor({}, maskCharacter), hint_(hint) {}

void HintTextEditor::paintOverChildren(juce::Graphics& g) {
    // The base paints first, so the hint lies on top of it.
    juce::TextEditor::paintOverChildren(g);
    // The hint is hidden as soon as there is any text or the field has focus.
    if (getTotalNumChars() > 0 || hasKeyboardFocus(false)) return;
    const auto area = getLocalBounds().reduced(getLeftIndent() + 2, getTopIndent());
    g.setColour(palette().textMuted);
    g.setFont(getFont());
    g.drawFittedText(vmp::translate(hint_), area,
                     isMultiLine() ? juce::Justification::topLeft : juce::Justification::centredLeft, 3,
                     1.0f);
}

}  // namespace vmp::ui
