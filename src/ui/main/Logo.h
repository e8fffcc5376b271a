#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vmp::ui {

// The program's logo, 64 × 64, in the current palette: window and tray icon.
juce::Image makeLogoImage();

}  // namespace vmp::ui
