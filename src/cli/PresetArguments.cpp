/*
 * Says where the command line finds presets and turns a path argument into a PresetInfo, reporting
 * problems as returned text.
 */
#include "cli/PresetArguments.h"

#include "platform/AppFolders.h"
#include "presets/PresetFile.h"

namespace vmp::cli {

PresetStore userPresetStore() {
    return PresetStore(presetsFolderIn(appDataFolder()));
}

std::string readPresetFileArgument(const std::string& path, PresetInfo& preset) {
    const auto file =
        juce::File::getCurrentWorkingDirectory().getChildFile(juce::String::fromUTF8(path.c_str()));
    // Callers treat only an empty return as "preset was filled"; on either error preset is left
    // untouched.
    if (!file.existsAsFile()) return "preset file not found: " + path;
    const auto contents = readPresetFile(file);
    if (!contents) return "not a preset file (no JSON object): " + path;
    preset = {contents->name, contents->description, false, file, contents->params};
    return {};
}

}  // namespace vmp::cli
