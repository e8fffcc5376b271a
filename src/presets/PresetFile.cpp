/*
 * Loads a preset file from disk into its name, description and chain settings. The text is read
 * through parseJson. The "params" object is then laid over the default chain settings, one number
 * at a time, by fromValueMap.
 */
#include "presets/PresetFile.h"

#include "presets/JsonText.h"

namespace vmp {

ChainParams chainParamsFromJson(const juce::var& params) {
    juce::DynamicObject* object = params.getDynamicObject();
    if (object == nullptr) return defaultChainParams();
    std::map<std::string, double> values;
    for (const auto& property : object->getProperties()) {
        const juce::var& value = property.value;
        // Strings, arrays and nested objects are left out of the map, so a property such as
        // "gain": "3" does not change that field.
        if (value.isBool() || value.isInt() || value.isInt64() || value.isDouble())
            values[property.name.toString().toStdString()] = static_cast<double>(value);
    }
    return fromValueMap(defaultChainParams(), values);
}

std::optional<PresetFileContents> readPresetFile(const juce::File& file) {
    if (!file.existsAsFile()) return std::nullopt;
    const juce::var parsed = parseJson(file.loadFileAsString());
    if (parsed.getDynamicObject() == nullptr) return std::nullopt;
    // A missing "name" or "description" becomes an empty string, because a void var converts to
    // empty text.
    return PresetFileContents{parsed["name"].toString(), parsed["description"].toString(),
                              chainParamsFromJson(parsed["params"])};
}

}  // namespace vmp
