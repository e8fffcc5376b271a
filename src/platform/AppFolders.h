#pragma once

#include <juce_core/juce_core.h>

namespace vmp {

// The program's folders on this system. Any thread; nothing is created here.

// Settings, log and presets: "Velmora Pro" in the user's configuration folder
// (the roaming application data on Windows, $XDG_CONFIG_HOME on Linux).
juce::File appDataFolder();
// Data that stays on this machine: "Velmora Pro" in the user's local data
// folder (local application data on Windows, $XDG_DATA_HOME on Linux).
juce::File localDataFolder();
// The user's documents folder ($XDG_DOCUMENTS_DIR on Linux).
juce::File documentsFolder();

}  // namespace vmp
