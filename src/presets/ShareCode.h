#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <string>

#include "presets/PresetStore.h"

namespace vmp {

// A code carries only the sound: never input settings or macro positions, and
// only fields that differ from the defaults, rounded to three decimals.
std::map<std::string, double> sharedParamValues(const ChainParams& params);

// What every code begins with.
inline const juce::String kShareCodePrefix = "VMP1-";

// One line of text: "VMP1-" and the Base64 of a zlib stream of the JSON.
juce::String makeShareCode(const PresetInfo& preset);

// message is empty on success; the preset then has the name and description
// it would be stored under (before any counter for an existing file).
struct DecodedShareCode {
    juce::String message;
    PresetInfo preset;
};

// Accepts codes pasted with line breaks, spaces or text before the prefix.
DecodedShareCode decodeShareCode(const juce::String& code);

// message is empty on success; name is the name the preset was stored under.
struct AddedSharedPreset {
    juce::String message;
    juce::String name;
};

// Stores a received code as a new user preset; an existing file is never replaced.
AddedSharedPreset addSharedPreset(const juce::String& code, const PresetStore& store);

}  // namespace vmp
