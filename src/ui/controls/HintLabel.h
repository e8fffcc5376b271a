#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace vmp::ui {

// A secondary-text label, top-left, never squeezed; its German text is
// translated by the look and feel when drawn. Message thread only.
std::unique_ptr<juce::Label> makeHintLabel(const juce::String& text);

}  // namespace vmp::ui
