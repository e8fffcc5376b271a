#pragma once

#include <string>

#include "presets/PresetStore.h"

namespace vmp::cli {

// The presets the command line sees: the factory presets and the user's
// presets folder, the same store the program lists.
PresetStore userPresetStore();

// Reads a preset file named on the command line (relative to the working
// folder); an error text when there is no such file or it holds no preset.
std::string readPresetFileArgument(const std::string& path, PresetInfo& preset);

}  // namespace vmp::cli
