#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vmp::ui {

// Everything below runs on the message thread only.

// Maps the palette onto the look and feel: its colour scheme, then the colour
// ids the program's components rely on.
void applyLookAndFeelColours(juce::LookAndFeel_V4& lookAndFeel);

// The accent stored as "#RRGGBB": opaque for exactly seven characters, else
// no custom accent (a colour without alpha).
juce::Colour accentFromSetting(const juce::String& setting);

// Fills the palette from "theme" and "accentColour" and maps it onto the look
// and feel. systemPrefersDark (the program passes systemPrefersDarkTheme) is
// asked only for "system", each time the theme is applied.
void applyThemeFromSettings(const juce::PropertiesFile& settings, juce::LookAndFeel_V4& lookAndFeel,
                            const std::function<bool()>& systemPrefersDark);

}  // namespace vmp::ui
