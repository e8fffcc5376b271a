/*
 * Gathers everything the cloud backup covers from the application state into SyncItems, and writes
 * items that come back from the service into that state. collectSyncItems reads the user presets
 * from the preset store and the microphone profiles from settings keys that begin with "profile_".
 * It also builds two "main" items from single settings values. Each item carries a syncHash that
 * does not change when member order changes. applySyncDownload and applySyncDeletion go the other
 * way and pick their action by item kind. Names pass through cleanSyncName on both sides, so a
 * local name and a service name compare equal.
 */
#include "account/SyncItems.h"

#include "account/ServiceClient.h"
#include "presets/JsonText.h"
#include "presets/PresetStore.h"
#include "state/AppState.h"

#include <sodium.h>

#include <algorithm>

namespace vmp {
namespace {

constexpr int kMaxNameLength = 120;
constexpr const char* kProfilePrefix = "profile_";

// Factory presets are skipped. A preset whose file does not parse to a JSON object, or whose
// cleaned name is empty, is left out without notice.
void addPresets(AppState& state, std::vector<SyncItem>& items) {
    for (const PresetInfo& preset : state.presetStore().listPresets()) {
        if (preset.isFactory) continue;
        const juce::var data = parseJson(preset.file.loadFileAsString());
        const juce::String name = cleanSyncName(preset.name);
        if (data.getDynamicObject() != nullptr && name.isNotEmpty())
            items.push_back(makeSyncItem("preset", name, data));
    }
}

void addProfiles(AppState& state, std::vector<SyncItem>& items) {
    // The current microphone's profile is stored first, so the settings read below hold its latest
    // values.
    state.saveMicProfile(state.inputDevice());
    const juce::StringPairArray& values = state.settings().getAllProperties();
    for (const juce::String& key : values.getAllKeys()) {
        if (!key.startsWith(kProfilePrefix)) continue;
        const juce::var data = parseJson(values[key]);
        // The item name comes from the profile's "mic" property, not from the settings key;
        // applyProfile rebuilds the key from that property through micProfileKey.
        const juce::String name = cleanSyncName(data.getProperty("mic", {}).toString());
        if (data.getDynamicObject() != nullptr && name.isNotEmpty())
            items.push_back(makeSyncItem("profile", name, data));
    }
}

juce::var appRulesData(juce::PropertySet& settings) {
    auto* object = new juce::DynamicObject();
    // If parsing gives void, an empty array is used instead, so the item always has a "rules"
    // list.
    const juce::var rules = parseJson(settings.getValue("appRules", "[]"));
    object->setProperty("rules", rules.isVoid() ? juce::var(juce::Array<juce::var>()) : rules);
    object->setProperty("autoSwitch", settings.getBoolValue("appAutoSwitch", false));
    return juce::var(object);
}

juce::var interfaceSettingsData(juce::PropertySet& settings) {
    auto* object = new juce::DynamicObject();
    // These defaults match those in applyInterfaceSettings.
    object->setProperty("uiMode", settings.getIntValue("uiMode", 0));
    object->setProperty("monitorVolume", settings.getDoubleValue("monitorVolume", 0.8));
    object->setProperty("monitorProcessed", settings.getBoolValue("monitorProcessed", true));
    object->setProperty("closeToTray", settings.getBoolValue("closeToTray", true));
    return juce::var(object);
}

void applyAppRules(AppState& state, const juce::var& data) {
    std::vector<AppRule> rules;
    // A missing or non-array "rules" leaves the list empty, so saveAppRules then stores no rules.
    // A rule without "enabled" counts as enabled.
    if (const auto* list = data.getProperty("rules", {}).getArray())
        for (const juce::var& rule : *list)
            rules.push_back({static_cast<bool>(rule.getProperty("enabled", true)),
                             rule.getProperty("process", {}).toString(), rule.getProperty("preset", {}).toString()});
    state.saveAppRules(rules);
    state.setAppAutoSwitch(static_cast<bool>(data.getProperty("autoSwitch", false)));
}

void applyInterfaceSettings(AppState& state, const juce::var& data) {
    // uiMode is clamped to 0..2, so a value of 7 from the service becomes 2, and -1 becomes 0.
    state.setUiMode(juce::jlimit(0, 2, jsonInt(data.getProperty("uiMode", 0), 0)));
    state.setMonitorVolume(static_cast<float>(static_cast<double>(data.getProperty("monitorVolume", 0.8))));
    state.setMonitorProcessed(static_cast<bool>(data.getProperty("monitorProcessed", true)));
    state.setCloseToTray(static_cast<bool>(data.getProperty("closeToTray", true)));
}

// True when it was the current microphone's profile.
bool applyProfile(AppState& state, const juce::var& data) {
    const juce::String mic = data.getProperty("mic", {}).toString();
    if (mic.isEmpty()) return false;
    // The profile is written for whatever microphone it names, not only the current one. The
    // return value is true only when that name equals the current input device.
    state.settings().setValue(micProfileKey(mic), oneLineJson(data));
    return mic == state.inputDevice();
}

void applyPreset(AppState& state, const SyncDownload& download) {
    // The "name" inside the data takes precedence over the item name; the download's name is used
    // only when the data has none.
    const juce::String name = cleanSyncName(download.data.getProperty("name", download.name).toString());
    if (name.isEmpty()) return;
    // An existing user preset with that name is replaced.
    replaceFileWithText(state.presetStore().userPresetFile(name), presetFileText(download.data));
}

// Members in byte order at every depth: the service may hand an item back
// with its members in another order, and the hash must not see that.
juce::var withSortedMembers(const juce::var& value) {
    // Arrays keep their element order, and only object members are sorted, at every depth.
    // Example: {"b":1,"a":{"d":2,"c":3}} becomes {"a":{"c":3,"d":2},"b":1}.
    if (const auto* list = value.getArray()) {
        juce::Array<juce::var> sorted;
        for (const juce::var& element : *list) sorted.add(withSortedMembers(element));
        return sorted;
    }
    auto* object = value.getDynamicObject();
    if (object == nullptr) return value;
    std::vector<std::pair<juce::String, juce::var>> members;
    for (const auto& member : object->getProperties()) members.emplace_back(member.name.toString(), member.value);
    std::sort(members.begin(), members.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    auto* sorted = new juce::DynamicObject();
    for (const auto& [name, member] : members) sorted->setProperty(name, withSortedMembers(member));
    return juce::var(sorted);
}

}  // namespace

juce::String cleanSyncName(const juce::String& name) {
    // Example: " a/b\c" followed by a line break becomes " a-b-c " after the two replacements,
    // then "a-b-c" after trimming.
    return name.replaceCharacters("/\\", "--").removeCharacters("\r\n\t").trim().substring(0, kMaxNameLength);
}

juce::String syncHash(const juce::var& data) {
    const juce::String text = oneLineJson(withSortedMembers(data));
    unsigned char digest[crypto_hash_sha256_BYTES];
    // The UTF-8 bytes are hashed, and the 32-byte digest becomes 64 lower-case hex characters with
    // no separators.
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(text.toRawUTF8()), text.getNumBytesAsUTF8());
    return juce::String::toHexString(digest, sizeof(digest), 0);
}

SyncItem makeSyncItem(const juce::String& kind, const juce::String& name, const juce::var& data) {
    return {kind, name, data, syncHash(data)};
}

std::vector<SyncItem> collectSyncItems(AppState& state) {
    std::vector<SyncItem> items;
    addPresets(state, items);
    addProfiles(state, items);
    // These two items are always present, even when every setting is at its default.
    items.push_back(makeSyncItem("app_rules", "main", appRulesData(state.settings())));
    items.push_back(makeSyncItem("settings", "main", interfaceSettingsData(state.settings())));
    return items;
}

void applySyncDeletion(AppState& state, const SyncDeletion& deletion) {
    if (deletion.kind == "preset") {
        // Every user preset whose cleaned name matches is deleted, so two presets that clean to
        // the same name are removed together.
        const PresetStore store = state.presetStore();
        for (const PresetInfo& preset : store.listPresets())
            if (!preset.isFactory && cleanSyncName(preset.name) == deletion.name) store.deleteUserPreset(preset);
    } else if (deletion.kind == "profile") {
        juce::PropertiesFile& settings = state.settings();
        for (const juce::String& key : settings.getAllProperties().getAllKeys())
            if (key.startsWith(kProfilePrefix) &&
                cleanSyncName(parseJson(settings.getValue(key)).getProperty("mic", {}).toString()) == deletion.name)
                settings.removeValue(key);
    }
}

bool applySyncDownload(AppState& state, const SyncDownload& download) {
    // Unknown kinds fall through and return false; only a profile can report true.
    if (download.kind == "preset") applyPreset(state, download);
    if (download.kind == "profile") return applyProfile(state, download.data);
    if (download.kind == "app_rules") applyAppRules(state, download.data);
    if (download.kind == "settings") applyInterfaceSettings(state, download.data);
    return false;
}

}  // namespace vmp
