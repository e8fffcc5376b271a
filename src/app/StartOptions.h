#pragma once

#include <juce_core/juce_core.h>

namespace vmp {

// What the command line asks of a start. Every option is found by a
// case-sensitive search anywhere in the whole text; order does not matter.
struct StartOptions {
    bool minimized = false;
    juce::String screenshotFolder;  // empty for a normal start
    bool darkTheme = false;         // screenshot mode only
    bool english = false;           // screenshot mode only
    bool updated = false;
    bool updateFailed = false;
};

StartOptions parseStartOptions(const juce::String& commandLine);

}  // namespace vmp
