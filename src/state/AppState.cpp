/*
 * Keeps the program's current sound setting and stores it in a framework properties file as
 * one-line JSON. Every change goes through editParams, setMacros, applyPreset, applyCalibration or
 * loadMicProfile, and each pushes the result to the engine and tells the listeners. Most of them
 * also set statePending_, and a one-second timer then writes the state once for any number of
 * changes. Every third tick the timer also checks the program auto-switch. Each microphone gets
 * its own profile, holding the same setting plus its noise data.
 */
#include "state/AppState.h"

#include <tuple>

#include "calibration/CalibrationReport.h"
#include "chain/FactoryPresets.h"
#include "engine/AudioEngine.h"
#include "platform/AppFolders.h"
#include "platform/AudioEndpoints.h"
#include "presets/Backup.h"
#include "presets/JsonText.h"
#include "state/CallListeners.h"
#include "presets/PresetFile.h"

namespace vmp {
namespace {

// A pending state reaches the settings object within one tick, and the file writes it to disk
// about a second later.
constexpr int kSaveDelayMs = 1000;
constexpr int kTickMs = 1000;
// Paired in the constructor with the first factory preset's parameters. Shown only when no saved
// state replaces it.
const juce::String kFirstPresetName = "Natural Studio";

}  // namespace

juce::PropertiesFile::Options AppState::settingsOptions() {
    juce::PropertiesFile::Options options;
    options.applicationName = "Velmora Pro";
    options.folderName = "Velmora Pro";
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    // Key names are case-sensitive, so "inputDevice" and "InputDevice" would be two different
    // settings.
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = kSaveDelayMs;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    return options;
}

namespace {

// Writes each value with six decimals, joined by commas. For example {0.5, -1} becomes
// "0.500000,-1.000000", and an empty profile becomes "".
juce::String noiseProfileText(const std::vector<float>& profile) {
    juce::StringArray values;
    for (float value : profile) values.add(juce::String(value, 6));
    return values.joinIntoString(",");
}

// Empty pieces are skipped, so "" gives an empty profile and "1,,2" gives {1, 2}. A piece that is
// not a number reads as 0.
std::vector<float> noiseProfileFromText(const juce::String& text) {
    std::vector<float> profile;
    for (const auto& piece : juce::StringArray::fromTokens(text, ",", {}))
        if (piece.isNotEmpty()) profile.push_back(piece.getFloatValue());
    return profile;
}

}  // namespace

// The hash is taken over the exact name, so a device that is renamed, even only in letter case, no
// longer finds its profile.
juce::String micProfileKey(const juce::String& micName) {
    return "profile_" + juce::String::toHexString(static_cast<juce::int64>(micName.hashCode64()));
}

AppState::AppState(AudioEngine& engine, const juce::File& dataFolder)
    : engine_(engine),
      dataFolder_(dataFolder),
      settings_(std::make_unique<juce::PropertiesFile>(dataFolder.getChildFile(kSettingsFileName),
                                                       settingsOptions())),
      params_(factoryPresets().front().params),
      presetName_(kFirstPresetName),
      endpoints_(createAudioEndpoints()) {
    // Overrides the factory defaults only when a saved state exists. No device is touched here.
    readSavedState();
    engine_.onDevicesChanged = [this] { notifyDevicesChanged(); };
    presetsFolder().createDirectory();
    startTimer(kTickMs);
}

// The timer is stopped first so no tick runs during teardown. The state and profile go into the
// settings object, and saveIfNeeded then writes them at once instead of after the delay.
AppState::~AppState() {
    stopTimer();
    saveState();
    saveMicProfile(inputDevice());
    engine_.onDevicesChanged = nullptr;
    settings_->saveIfNeeded();
}

void AppState::readSavedState() {
    const juce::var state = parseJson(settings_->getValue("state"));
    // A missing or unreadable "state" keeps the factory defaults.
    if (state.getDynamicObject() != nullptr) readSetting(state);
}

void AppState::timerCallback() {
    if (statePending_) {
        // The flag is cleared before the write, so any number of edits within one second cause a
        // single save.
        statePending_ = false;
        saveState();
    }
    // Runs at ticks 3, 6, 9 and so on, which is about every three seconds.
    if (++tickCount_ % 3 == 0) checkProgramProfiles();
}

// A pointer to a member lets one helper raise any of the three Listener events.
void AppState::notify(void (Listener::*event)()) {
    callListeners(listeners_, [event](Listener& listener) { (listener.*event)(); });
}

void AppState::notifyStateChanged() {
    notify(&Listener::stateChanged);
}

void AppState::notifyDevicesChanged() {
    notify(&Listener::devicesChanged);
}

// ---- parameters ----

void AppState::pushParamsToEngine() {
    // The macros are applied to a copy for the engine only. params_ keeps the plain parameters
    // together with the macro positions, so saving never bakes the macros in.
    engine_.publishParams(applyMacros(params_, macroValues(params_)));
}

// The edit runs before sanitize, so an edit can never leave invalid values. It marks the setting
// modified and leaves the disk write to the timer.
void AppState::editParams(const std::function<void(ChainParams&)>& edit) {
    edit(params_);
    sanitize(params_);
    modified_ = true;
    statePending_ = true;
    pushParamsToEngine();
    notifyStateChanged();
}

void AppState::setMute(bool on) {
    editParams([on](ChainParams& p) { p.input.mute = on; });
}

void AppState::setMacros(const MacroValues& macros) {
    auto& m = params_.macros;
    // The MacroValues indices 0 to 7 follow this field order. Moving a macro does not set
    // modified_.
    std::tie(m.warmth, m.bass, m.clarity, m.presence, m.compression, m.noise, m.naturalness, m.output) =
        std::tie(macros[0], macros[1], macros[2], macros[3], macros[4], macros[5], macros[6], macros[7]);
    sanitize(params_);
    statePending_ = true;
    pushParamsToEngine();
    notifyStateChanged();
}

void AppState::applyPreset(const PresetInfo& preset) {
    // A preset replaces everything except the input gain, channel, mute and macro positions, which
    // carry over from the current setting.
    ChainParams next = preset.params;
    next.input.gainDb = params_.input.gainDb;
    next.input.channel = params_.input.channel;
    next.input.mute = params_.input.mute;
    next.macros = params_.macros;
    sanitize(next);
    params_ = next;
    presetName_ = preset.name;
    modified_ = false;
    statePending_ = true;
    pushParamsToEngine();
    notifyStateChanged();
}

juce::Result AppState::saveUserPreset(const juce::String& name, const juce::String& description) {
    const auto result = presetStore().saveUserPreset(name, description, params_);
    // On failure nothing changes. On success the name is trimmed, but the parameters are not
    // pushed again because they did not change.
    if (result.failed()) return result;
    presetName_ = name.trim();
    modified_ = false;
    statePending_ = true;
    notifyStateChanged();
    return result;
}

void AppState::applyCalibration(const CalibrationReport& report) {
    if (!report.valid) return;
    const auto macros = params_.macros;
    params_ = report.params;
    params_.macros = macros;
    sanitize(params_);
    presetName_ = "Kalibriert";
    modified_ = false;
    // Stored including the input gain. For example, gainDb 12 and noiseFloorDb -70 give -58.
    noiseFloorDb_ = report.gainDb + report.noiseFloorDb;
    noiseProfile_ = report.noiseProfile;
    noiseRate_ = engine_.inputSampleRate();
    engine_.setNoiseProfile(noiseProfile_);
    statePending_ = true;
    pushParamsToEngine();
    // Written to the settings object at once, not through the timer, so the new profile is in
    // place even if the microphone changes before the next tick.
    saveMicProfile(inputDevice());
    notifyStateChanged();
}

// The current setting as the saved state and every microphone profile hold it.
void AppState::writeSetting(juce::DynamicObject& object) const {
    object.setProperty("params", chainParamsToJson(params_));
    object.setProperty("preset", presetName_);
    object.setProperty("modified", modified_);
}

// Missing fields read as an empty preset name and as not modified.
void AppState::readSetting(const juce::var& object) {
    params_ = chainParamsFromJson(object["params"]);
    presetName_ = object["preset"].toString();
    modified_ = static_cast<bool>(object["modified"]);
}

void AppState::saveState() {
    // The var that wraps the new object takes ownership of it and frees it.
    auto* object = new juce::DynamicObject();
    writeSetting(*object);
    settings_->setValue("state", oneLineJson(juce::var(object)));
}

bool AppState::loadMicProfile(const juce::String& micName) {
    const juce::var profile = parseJson(settings_->getValue(micProfileKey(micName)));
    if (profile.getDynamicObject() == nullptr) return false;
    readSetting(profile);
    noiseFloorDb_ = static_cast<float>(static_cast<double>(profile["noiseFloor"]));
    noiseRate_ = static_cast<double>(profile["noiseRate"]);
    noiseProfile_ = noiseProfileFromText(profile["noiseProfile"].toString());
    // An empty stored profile is not sent, so the engine keeps the noise profile it already had.
    if (!noiseProfile_.empty()) engine_.setNoiseProfile(noiseProfile_);
    pushParamsToEngine();
    notifyStateChanged();
    return true;
}

void AppState::saveMicProfile(const juce::String& micName) {
    // Prevents a profile from being stored under the key of an empty name.
    if (micName.isEmpty()) return;
    auto* object = new juce::DynamicObject();
    object->setProperty("mic", micName);
    writeSetting(*object);
    object->setProperty("noiseFloor", noiseFloorDb_);
    object->setProperty("noiseRate", noiseRate_);
    object->setProperty("noiseProfile", noiseProfileText(noiseProfile_));
    settings_->setValue(micProfileKey(micName), oneLineJson(juce::var(object)));
}

// ---- other settings ----

int AppState::uiMode() const {
    // Clamps stored values, so a stored 5 reads as 2 and a stored -1 reads as 0.
    return juce::jlimit(0, 2, settings_->getIntValue("uiMode", 0));
}

void AppState::setUiMode(int mode) {
    settings_->setValue("uiMode", mode);
    notify(&Listener::uiModeChanged);
}

void AppState::setTheme(const juce::String& theme) {
    settings_->setValue("theme", theme);
}

void AppState::setCloseToTray(bool on) {
    settings_->setValue("closeToTray", on);
}

juce::String AppState::inputDevice() const {
    return settings_->getValue("inputDevice");
}

juce::String AppState::cableDevice() const {
    return settings_->getValue("cableDevice");
}

juce::String AppState::theme() const {
    return settings_->getValue("theme", "light");
}

juce::String AppState::accentColour() const {
    return settings_->getValue("accentColour");
}

juce::String AppState::writeBackup(const juce::File& file) const {
    return vmp::writeBackup(*settings_, presetStore(), file);
}

juce::String AppState::restoreBackup(const juce::File& file) {
    return vmp::restoreBackup(*settings_, presetStore(), file);
}

juce::File AppState::recordingsFolder() const {
    const auto stored = settings_->getValue("recordingsFolder");
    // A relative or empty stored path falls back to the default folder in the documents folder.
    if (stored.isNotEmpty() && juce::File::isAbsolutePath(stored)) return juce::File(stored);
    return documentsFolder().getChildFile("Velmora Pro Aufnahmen");
}

}  // namespace vmp
