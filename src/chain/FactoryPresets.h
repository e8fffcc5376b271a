#pragma once

#include <string>
#include <vector>

#include "ChainParams.h"

namespace vmp {

struct FactoryPreset {
    std::string id;
    std::string name;
    std::string description;  // German source text, translated for display
    ChainParams params;
};

// The read-only presets in display order; built once, thread-safe.
const std::vector<FactoryPreset>& factoryPresets();

}  // namespace vmp
