#pragma once

#include <juce_core/juce_core.h>

#include <optional>

#include "chain/ChainParams.h"

namespace vmp {

// The contents of a ".vmpreset" file as the program reads it.
struct PresetFileContents {
    juce::String name;
    juce::String description;
    ChainParams params;
};

// Reads a "params" object: every property as a number (a boolean as 0 or 1)
// on top of the defaults, never the current setting; anything that is not an
// object gives the defaults.
ChainParams chainParamsFromJson(const juce::var& params);

// Reads a preset file; nothing when it cannot be read or is not a JSON object.
std::optional<PresetFileContents> readPresetFile(const juce::File& file);

}  // namespace vmp
