/*
 * Writes and restores a backup as one JSON object holding a format tag, a version, the settings as
 * name and value strings, and the user presets' parsed JSON. writeBackup gathers the settings
 * through their XML form and the presets from the store, then writes the text with
 * replaceFileWithText. restoreBackup accepts only an object with the matching format. It sets each
 * value again as a string, writes each preset object to the user file for its name, and saves the
 * settings once at the end.
 */
#include "presets/Backup.h"

#include "presets/JsonText.h"

namespace vmp {
namespace {

const juce::String kBackupFormat = "VelmoraPro-Backup";

// Each child element carries name and val attributes, so every value is stored as a string.
juce::var settingsObject(const juce::PropertiesFile& settings) {
    // The XML copy is the one const view of the keys in the file's order.
    const auto xml = settings.createXml("PROPERTIES");
    auto* object = new juce::DynamicObject();
    for (const auto* value : xml->getChildIterator())
        object->setProperty(value->getStringAttribute("name"), value->getStringAttribute("val"));
    return juce::var(object);
}

juce::var userPresetsArray(const PresetStore& store) {
    juce::Array<juce::var> presets;
    for (const PresetInfo& preset : store.listPresets())
        if (!preset.isFactory) presets.add(parseJson(preset.file.loadFileAsString()));
    return presets;
}

void restoreSettings(juce::PropertiesFile& settings, const juce::var& values) {
    if (auto* object = values.getDynamicObject())
        for (const auto& property : object->getProperties())
            settings.setValue(property.name.toString(), property.value.toString());
}

void restorePresets(const PresetStore& store, const juce::var& presets) {
    if (!presets.isArray()) return;
    for (const juce::var& preset : *presets.getArray()) {
        // Anything but an object would leave a file the preset list can never read.
        const auto* object = preset.getDynamicObject();
        if (object == nullptr) continue;
        // A preset without a name is written to the file for the name Preset.
        const auto name = object->hasProperty("name") ? preset["name"].toString() : juce::String("Preset");
        // One preset that cannot be written does not stop the others.
        replaceFileWithText(store.userPresetFile(name), presetFileText(preset));
    }
}

}  // namespace

juce::String writeBackup(const juce::PropertiesFile& settings, const PresetStore& store,
                         const juce::File& file) {
    auto* backup = new juce::DynamicObject();
    backup->setProperty("format", kBackupFormat);
    backup->setProperty("version", 1);
    backup->setProperty("settings", settingsObject(settings));
    backup->setProperty("presets", userPresetsArray(store));
    if (!replaceFileWithText(file, presetFileText(juce::var(backup)))) return "Sicherung fehlgeschlagen.";
    return {};
}

juce::String restoreBackup(juce::PropertiesFile& settings, const PresetStore& store, const juce::File& file) {
    const juce::var backup = parseJson(file.loadFileAsString());
    // A missing file, text that is not a JSON object, or a wrong format tag returns here before
    // any setting or preset is touched.
    if (backup.getDynamicObject() == nullptr || backup["format"].toString() != kBackupFormat)
        return juce::String::fromUTF8("Keine gültige Sicherungsdatei.");
    restoreSettings(settings, backup["settings"]);
    restorePresets(store, backup["presets"]);
    // Written once, after every setting and preset has been restored.
    settings.saveIfNeeded();
    return {};
}

}  // namespace vmp
