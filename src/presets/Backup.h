#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include "presets/PresetStore.h"

namespace vmp {

// A backup is one JSON file with every settings value and every user preset,
// so a setup moves to another computer. Both run on the message thread and
// return "" on success, else the message to show.

juce::String writeBackup(const juce::PropertiesFile& settings, const PresetStore& store,
                         const juce::File& file);

// Writes the backup's settings values and presets over the current ones; keys
// and presets it does not hold stay. A refused file changes nothing. The
// running program does not re-read what was restored.
juce::String restoreBackup(juce::PropertiesFile& settings, const PresetStore& store, const juce::File& file);

}  // namespace vmp
