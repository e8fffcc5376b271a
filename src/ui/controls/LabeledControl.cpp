/*
 * Puts a caption above one control that belongs to the owner, in a fixed layout: 18 px caption, 8
 * px gap, 30 px control.
 */
#include "ui/controls/LabeledControl.h"

#include <algorithm>

#include "ui/look/Palette.h"

namespace vmp::ui {

namespace {
constexpr int kCaptionHeight = 18;
constexpr int kGap = 8;
constexpr int kControlHeight = 30;
}  // namespace

LabeledControl::LabeledControl(const juce::String& caption, juce::Component& control)
    : caption_({}, caption), control_(control) {
    caption_.setFont(uiFont(13.0f));
    caption_.setColour(juce::Label::textColourId, palette().textDim);
    addAndMakeVisible(caption_);
    // Added as a child only; the owner keeps the control and must keep it alive while this
    // component exists.
    addAndMakeVisible(control_);
}

void LabeledControl::resized() {
    auto area = getLocalBounds();
    caption_.setBounds(area.removeFromTop(kCaptionHeight));
    area.removeFromTop(kGap);
    // The control is always 30 px tall; any height left below it stays empty.
    control_.setBounds(area.removeFromTop(kControlHeight));
}

}  // namespace vmp::ui
