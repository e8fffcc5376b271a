// AppState: presets that follow the running programs.
#include "engine/AudioEngine.h"
#include "platform/RunningPrograms.h"
#include "presets/JsonText.h"
#include "state/AppState.h"

namespace vmp {

// Missing or unreadable rules give an empty list. An element without "enabled" counts as enabled.
// An element with no process or preset is kept, and matchRunningProgram skips it.
std::vector<AppRule> AppState::loadAppRules() const {
    std::vector<AppRule> rules;
    const juce::var parsed = parseJson(settings_->getValue("appRules"));
    if (const auto* array = parsed.getArray())
        for (const auto& element : *array)
            rules.push_back({static_cast<bool>(element.getProperty("enabled", true)),
                             element.getProperty("process", "").toString(),
                             element.getProperty("preset", "").toString()});
    return rules;
}

void AppState::saveAppRules(const std::vector<AppRule>& rules) {
    juce::Array<juce::var> array;
    for (const AppRule& rule : rules) {
        auto* object = new juce::DynamicObject();
        object->setProperty("enabled", rule.enabled);
        // Names are stored trimmed and in lower case, so " Game.EXE " becomes "game.exe".
        object->setProperty("process", rule.process.trim().toLowerCase());
        object->setProperty("preset", rule.preset);
        array.add(juce::var(object));
    }
    settings_->setValue("appRules", juce::JSON::toString(juce::var(array), true));
    // Runs at once, so a new rule or a removed rule takes effect without waiting for a tick.
    checkProgramProfiles();
}

void AppState::setAppAutoSwitch(bool on) {
    settings_->setValue("appAutoSwitch", on);
    checkProgramProfiles();
}

// The first enabled, complete rule whose program runs.
bool AppState::matchRunningProgram(juce::String& process, juce::String& preset) const {
    const auto names = runningProgramNames();
    for (const AppRule& rule : loadAppRules()) {
        if (!rule.enabled || rule.process.isEmpty() || rule.preset.isEmpty()) continue;
        if (!names.contains(rule.process.toLowerCase())) continue;
        process = rule.process;
        preset = rule.preset;
        return true;
    }
    return false;
}

void AppState::checkProgramProfiles() {
    juce::String process, presetName;
    if (!settings_->getBoolValue("appAutoSwitch", false) || !matchRunningProgram(process, presetName)) {
        restoreBeforeProgram();
        return;
    }
    // The same program keeps its preset without a reapply, so edits made while it runs are kept.
    if (process == activeProgram_) return;
    const auto presets = presetStore().listPresets();
    const auto entry = std::find_if(presets.begin(), presets.end(),
                                    [&](const PresetInfo& preset) { return preset.name == presetName; });
    // A rule naming a preset that no longer exists changes nothing.
    if (entry == presets.end()) return;
    // The setting is saved only on the first switch. Going from program A to program B still
    // restores the setting from before A.
    if (activeProgram_.isEmpty()) {
        savedParams_ = params_;
        savedPresetName_ = presetName_;
        savedModified_ = modified_;
        switched_ = true;
    }
    activeProgram_ = process;
    applyPreset(*entry);
    juce::Logger::writeToLog("Programm-Profil aktiv: " + process + " -> " + entry->name);
}

void AppState::restoreBeforeProgram() {
    // Also runs on every tick when no rule matches, but it only changes parameters after a switch.
    if (activeProgram_.isNotEmpty() && switched_) {
        params_ = savedParams_;
        presetName_ = savedPresetName_;
        modified_ = savedModified_;
        statePending_ = true;
        pushParamsToEngine();
        notifyStateChanged();
        juce::Logger::writeToLog("Programm-Profil beendet: " + activeProgram_);
    }
    activeProgram_ = {};
    switched_ = false;
}

}  // namespace vmp
