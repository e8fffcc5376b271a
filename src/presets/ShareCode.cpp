#include "presets/ShareCode.h"

#include <zlib.h>

#include <array>
#include <cmath>
#include <optional>

#include "chain/FactoryPresets.h"
#include "presets/JsonText.h"
#include "presets/PresetFile.h"

namespace vmp {
namespace {

constexpr int kMaxNameLength = 60;
constexpr int kMaxDescriptionLength = 200;
constexpr double kSameAsDefault = 1e-6;

juce::String text(const char* utf8) {
    return juce::String::fromUTF8(utf8);
}

juce::String damagedCodeMessage() {
    return text("Der Code ist unvollständig oder beschädigt. Bitte komplett kopieren.");
}

bool isShared(const std::string& key) {
    return !key.starts_with("input.") && !key.starts_with("macros.");
}

juce::MemoryBlock compress(const juce::String& json) {
    juce::MemoryOutputStream compressed;
    {
        // The default window bits give a zlib stream: header and Adler-32 trailer.
        juce::GZIPCompressorOutputStream zlib(compressed, 9);
        zlib.write(json.toRawUTF8(), json.getNumBytesAsUTF8() + 1);  // with the terminating zero
    }
    return compressed.getMemoryBlock();
}

// zlib directly: the framework's decompressor stream does not report a failed
// Adler-32 check, so a code cut short by a few characters would still pass.
std::optional<juce::MemoryBlock> decompress(juce::MemoryBlock compressed) {
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return std::nullopt;
    stream.next_in = static_cast<Bytef*>(compressed.getData());
    stream.avail_in = static_cast<uInt>(compressed.getSize());
    juce::MemoryOutputStream inflated;
    std::array<Bytef, 4096> buffer{};
    int result = Z_OK;
    while (result == Z_OK) {
        stream.next_out = buffer.data();
        stream.avail_out = static_cast<uInt>(buffer.size());
        result = inflate(&stream, Z_NO_FLUSH);
        inflated.write(buffer.data(), buffer.size() - stream.avail_out);
    }
    inflateEnd(&stream);
    if (result != Z_STREAM_END) return std::nullopt;
    return inflated.getMemoryBlock();
}

// The JSON root of a code; a void var when the code is damaged.
juce::var parsePayload(const juce::String& base64) {
    juce::MemoryOutputStream compressed;
    if (!juce::Base64::convertFromBase64(compressed, base64) || compressed.getDataSize() == 0) return {};
    const auto payload = decompress(compressed.getMemoryBlock());
    if (!payload) return {};
    const juce::var root = parseJson(payload->toString());
    if (root.getDynamicObject() == nullptr || root["p"].getDynamicObject() == nullptr) return {};
    return root;
}

juce::String receivedName(const juce::var& name) {
    const auto trimmed = name.toString().trim().substring(0, kMaxNameLength);
    if (trimmed.isEmpty()) return text("Geteiltes Preset");
    // A shared copy must not look like the factory preset it was made from.
    for (const FactoryPreset& preset : factoryPresets())
        if (trimmed == text(preset.name.c_str())) return trimmed + " (geteilt)";
    return trimmed;
}

// The sender's input settings are theirs alone; the receiver's stay in effect.
ChainParams receivedParams(const juce::var& shared) {
    juce::DynamicObject::Ptr received(new juce::DynamicObject());
    for (const auto& property : shared.getDynamicObject()->getProperties())
        if (!property.name.toString().startsWith("input."))
            received->setProperty(property.name, property.value);
    return chainParamsFromJson(juce::var(received.get()));
}

struct StoreTarget {
    juce::File file;
    juce::String name;
};

// A received preset never replaces an existing one: it goes to the next free
// sibling file, and the counter the file got is added to its name, so Warm
// becomes "Warm 2" in Warm2.vmpreset.
StoreTarget storeTarget(const PresetStore& store, const juce::String& name) {
    const juce::File file = store.userPresetFile(name);
    if (!file.existsAsFile()) return {file, name};
    const juce::File sibling = file.getNonexistentSibling(false);
    const auto base = sibling.getFileNameWithoutExtension();
    const int nameAt = base.indexOf(name);
    const auto suffix = (nameAt < 0 ? base : base.substring(nameAt + name.length())).trim();
    return {sibling, (name + " " + suffix).trimEnd()};
}

}  // namespace

std::map<std::string, double> sharedParamValues(const ChainParams& params) {
    const auto defaults = toValueMap(defaultChainParams());
    std::map<std::string, double> shared;
    for (const auto& [key, value] : toValueMap(params)) {
        const auto standard = defaults.find(key);
        if (isShared(key) &&
            (standard == defaults.end() || std::abs(value - standard->second) > kSameAsDefault))
            shared[key] = std::round(value * 1000.0) / 1000.0;
    }
    return shared;
}

juce::String makeShareCode(const PresetInfo& preset) {
    juce::DynamicObject::Ptr params(new juce::DynamicObject());
    for (const auto& [key, value] : sharedParamValues(preset.params))
        params->setProperty(juce::String(key), value);
    juce::DynamicObject::Ptr root(new juce::DynamicObject());
    root->setProperty("n", preset.name);
    root->setProperty("d", preset.description);
    root->setProperty("p", juce::var(params.get()));
    const auto compressed = compress(oneLineJson(juce::var(root.get())));
    return kShareCodePrefix + juce::Base64::toBase64(compressed.getData(), compressed.getSize());
}

DecodedShareCode decodeShareCode(const juce::String& code) {
    const auto compact = code.removeCharacters(" \t\r\n");
    const int prefixAt = compact.indexOf(kShareCodePrefix);
    if (prefixAt < 0) return {text("Das ist kein Velmora-Pro-Code. Er beginnt immer mit \"VMP1-\"."), {}};
    const juce::var root = parsePayload(compact.substring(prefixAt + kShareCodePrefix.length()));
    if (root.isVoid()) return {damagedCodeMessage(), {}};
    return {{},
            {receivedName(root["n"]),
             root["d"].toString().substring(0, kMaxDescriptionLength),
             false,
             {},
             receivedParams(root["p"])}};
}

AddedSharedPreset addSharedPreset(const juce::String& code, const PresetStore& store) {
    const DecodedShareCode decoded = decodeShareCode(code);
    if (decoded.message.isNotEmpty()) return {decoded.message, {}};
    const PresetInfo& preset = decoded.preset;
    const StoreTarget target = storeTarget(store, preset.name);
    if (!replaceFileWithText(
            target.file, presetFileText(presetFileObject(target.name, preset.description, preset.params))))
        return {text("Preset konnte nicht gespeichert werden."), {}};
    return {{}, target.name.trim()};
}

}  // namespace vmp
