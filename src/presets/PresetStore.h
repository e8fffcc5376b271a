#pragma once

#include <juce_core/juce_core.h>

#include <vector>

#include "chain/ChainParams.h"

namespace vmp {

// One entry of the preset list.
struct PresetInfo {
    juce::String name;
    juce::String description;
    bool isFactory = false;
    juce::File file;  // empty for a factory preset
    ChainParams params;
};

// The "params" object of preset files and saved states: every registry field,
// keys in ascending byte order.
juce::var chainParamsToJson(const ChainParams& params);
// A complete preset file object.
juce::var presetFileObject(const juce::String& name, const juce::String& description,
                           const ChainParams& params);
// Multi-line JSON with CR LF line ends, as preset files are written.
juce::String presetFileText(const juce::var& object);
// Writes through a temporary file beside the target, so a failed write leaves
// an existing target as it was.
bool replaceFileWithText(const juce::File& target, const juce::String& text);

// Where user presets live inside the program's data folder.
inline juce::File presetsFolderIn(const juce::File& dataFolder) {
    return dataFolder.getChildFile("Presets");
}

// The user presets in one folder beside the compiled-in factory presets. All
// operations run on the message thread; nothing is cached.
class PresetStore {
  public:
    static inline const juce::String kExtension = ".vmpreset";
    static inline const juce::String kFormat = "VelmoraPro-Preset";

    explicit PresetStore(juce::File folder) : folder_(std::move(folder)) {}

    const juce::File& folder() const { return folder_; }

    // Factory presets in table order, then the folder's preset files that hold
    // a JSON object, sorted by file name.
    std::vector<PresetInfo> listPresets() const;
    // The file a user preset of this name is stored in: always directly in the
    // folder, whatever the name holds.
    juce::File userPresetFile(const juce::String& name) const;
    // The first name Base, Base2, Base3 … (Base_2 … after a digit) with no file.
    juce::File freeUserPresetFile(const juce::String& name) const;

    // Stores a user preset under the trimmed name, replacing one of that
    // name; blank names and factory names (in any letter case) are refused.
    juce::Result saveUserPreset(const juce::String& name, const juce::String& description,
                                const ChainParams& params) const;
    void deleteUserPreset(const PresetInfo& preset) const;
    juce::Result importPresetFile(const juce::File& file) const;
    static juce::Result exportPreset(const PresetInfo& preset, const juce::File& file);

  private:
    juce::File folder_;
};

}  // namespace vmp
