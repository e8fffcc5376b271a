/*
 * Stores user presets as JSON files in one folder and lists them after the compiled-in factory
 * presets. Saving, importing and exporting all build a file object, turn it into CR LF text with
 * presetFileText and write it with replaceFileWithText. userPresetFile maps a name to a file
 * inside the folder, and freeUserPresetFile adds a counter when that file is taken. Reading goes
 * through readPresetFile, which returns nothing for files that are not a JSON object.
 */
#include "presets/PresetStore.h"

#include "chain/FactoryPresets.h"
#include "platform/ReplaceFile.h"
#include "presets/JsonText.h"
#include "presets/PresetFile.h"

namespace vmp {
namespace {

// Factory names and descriptions are std::string holding UTF-8, so they are decoded as UTF-8
// rather than taken byte by byte.
juce::String text(const char* utf8) {
    return juce::String::fromUTF8(utf8);
}

// Gives nothing for a file that cannot be read or holds no JSON object, so listPresets leaves it
// out instead of showing an empty entry.
std::optional<PresetInfo> readUserPreset(const juce::File& file) {
    const auto contents = readPresetFile(file);
    if (!contents) return std::nullopt;
    return PresetInfo{contents->name, contents->description, false, file, contents->params};
}

}  // namespace

juce::var chainParamsToJson(const ChainParams& params) {
    // The returned var holds the new object through its reference count, so nothing here deletes
    // it.
    auto* object = new juce::DynamicObject();
    for (const auto& [key, value] : toValueMap(params)) object->setProperty(juce::String(key), value);
    return juce::var(object);
}

juce::var presetFileObject(const juce::String& name, const juce::String& description,
                           const ChainParams& params) {
    auto* object = new juce::DynamicObject();
    // This tag is what importPresetFile checks before it accepts a file.
    object->setProperty("format", PresetStore::kFormat);
    object->setProperty("version", 1);
    object->setProperty("name", name);
    object->setProperty("description", description);
    object->setProperty("params", chainParamsToJson(params));
    return juce::var(object);
}

juce::String presetFileText(const juce::var& object) {
    const auto written = juce::JSON::toString(object, false, kJsonMaxDecimals);
    // Splitting into lines and joining them again turns every line end that toString wrote into CR
    // LF.
    return juce::StringArray::fromLines(written).joinIntoString("\r\n");
}

bool replaceFileWithText(const juce::File& target, const juce::String& text) {
    return replaceFileThroughTemporary(target, [&](const juce::File& temporary) {
        // Writes UTF-8 without a byte-order mark, and the null line-end argument leaves the CR LF
        // ends as they are.
        return temporary.replaceWithText(text, false, false, nullptr);
    });
}

std::vector<PresetInfo> PresetStore::listPresets() const {
    std::vector<PresetInfo> presets;
    for (const FactoryPreset& preset : factoryPresets())
        presets.push_back(
            {text(preset.name.c_str()), text(preset.description.c_str()), true, {}, preset.params});
    // Takes only direct children with the extension. All share one folder, so sorting by path puts
    // them in file-name order.
    auto files = folder_.findChildFiles(juce::File::findFiles, false, "*" + kExtension);
    files.sort();
    for (const auto& file : files)
        if (auto preset = readUserPreset(file)) presets.push_back(std::move(*preset));
    return presets;
}

juce::File PresetStore::userPresetFile(const juce::String& name) const {
    // The legal-file-name rule removes every path separator, and the extension
    // keeps ".." from naming a folder: the result is always a child of the folder.
    // "./" keeps a leading "~" from being read as the home folder.
    return folder_.getChildFile("./" + juce::File::createLegalFileName(name) + kExtension);
}

juce::File PresetStore::freeUserPresetFile(const juce::String& name) const {
    juce::File candidate = userPresetFile(name);
    const auto base = candidate.getFileNameWithoutExtension();
    // The separator keeps the counter from merging with a trailing digit. "Warm" tries Warm2,
    // Warm3 and so on, while "Amp 2" tries Amp 2_2, Amp 2_3 and so on.
    const auto separator =
        base.isNotEmpty() && juce::CharacterFunctions::isDigit(base.getLastCharacter()) ? "_" : "";
    // The bare name is the first candidate, so counting starts at 2. Any existing entry, file or
    // folder, counts as taken.
    for (int counter = 2; candidate.exists(); ++counter)
        candidate = folder_.getChildFile(base + separator + juce::String(counter) + kExtension);
    return candidate;
}

juce::Result PresetStore::saveUserPreset(const juce::String& name, const juce::String& description,
                                         const ChainParams& params) const {
    const auto trimmed = name.trim();
    if (trimmed.isEmpty()) return juce::Result::fail("Bitte einen Namen eingeben.");
    for (const FactoryPreset& preset : factoryPresets())
        if (text(preset.name.c_str()).equalsIgnoreCase(trimmed))
            return juce::Result::fail(
                text("Werkspresets können nicht überschrieben werden – bitte einen anderen Namen wählen."));
    // A user preset of the same name is overwritten. Only factory names are refused.
    const auto target = userPresetFile(trimmed);
    if (!replaceFileWithText(target, presetFileText(presetFileObject(trimmed, description, params))))
        return juce::Result::fail("Speichern fehlgeschlagen: " + target.getFullPathName());
    return juce::Result::ok();
}

void PresetStore::deleteUserPreset(const PresetInfo& preset) const {
    // Factory presets and entries without a file are ignored, and a file that is already gone is
    // no error.
    if (preset.isFactory || preset.file == juce::File() || !preset.file.existsAsFile()) return;
    preset.file.deleteFile();
}

juce::Result PresetStore::importPresetFile(const juce::File& file) const {
    // A missing or unreadable file loads as empty text, fails to parse and ends in the message
    // below.
    const juce::var object = parseJson(file.loadFileAsString());
    auto* properties = object.getDynamicObject();
    if (properties == nullptr || !object["format"].isString() || object["format"].toString() != kFormat)
        return juce::Result::fail(text("Keine gültige Velmora-Pro-Presetdatei."));
    // Only "params" is rebuilt through ChainParams. Every other property, including name and
    // version, is stored as it came.
    properties->setProperty("params", chainParamsToJson(chainParamsFromJson(object["params"])));
    auto name = object["name"].toString().trim();
    // A blank name falls back to the imported file's own name, but only for choosing the target
    // file; the object keeps its original name.
    if (name.isEmpty()) name = file.getFileNameWithoutExtension();
    // Import never overwrites an existing preset, because it always writes to a free file name.
    if (!replaceFileWithText(freeUserPresetFile(name), presetFileText(object)))
        return juce::Result::fail("Import fehlgeschlagen.");
    return juce::Result::ok();
}

// Static because it needs no folder: the target can be any file the caller picks.
juce::Result PresetStore::exportPreset(const PresetInfo& preset, const juce::File& file) {
    if (!replaceFileWithText(
            file, presetFileText(presetFileObject(preset.name, preset.description, preset.params))))
        return juce::Result::fail("Export fehlgeschlagen.");
    return juce::Result::ok();
}

}  // namespace vmp
