// AppState: devices, routing, the virtual cable and the default microphone.
#include "chain/SampleRate.h"
#include "engine/AudioEngine.h"
#include "platform/AudioEndpoints.h"
#include "platform/DeviceNames.h"
#include "platform/VirtualCableNames.h"
#include "state/AppState.h"

namespace vmp {
namespace {

// Used when no buffer size has been stored yet.
constexpr int kDefaultBufferSize = 256;
constexpr double kDefaultMonitorVolume = 0.8;

}  // namespace

juce::String AppState::monitorDeviceSetting() const {
    return settings_->getValue("monitorDevice");
}

juce::String AppState::firstMicrophone() const {
    for (const auto& name : engine_.listInputDevices())
        if (!isCableRecordingName(name)) return name;
    return {};
}

void AppState::applySettingsToEngine() {
    if (const auto type = settings_->getValue("deviceType"); type.isNotEmpty()) engine_.setDeviceType(type);
    engine_.setAudioFormat(settings_->getDoubleValue("sampleRate", kDefaultSampleRate),
                           settings_->getIntValue("bufferSize", kDefaultBufferSize));
    engine_.setMonitorVolume(
        static_cast<float>(settings_->getDoubleValue("monitorVolume", kDefaultMonitorVolume)));
    engine_.setMonitorProcessed(settings_->getBoolValue("monitorProcessed", true));
    engine_.setCableRouting(settings_->getBoolValue("cableRouting", true));
    // Monitoring is not stored, so each start begins with it switched off.
    engine_.setMonitoring(false);

    const auto chosen = inputDevice();
    const auto input = chosen.isNotEmpty() ? chosen : firstMicrophone();
    if (input.isNotEmpty()) {
        // Loaded before the device opens, so the microphone's own setting is ready when it starts.
        loadMicProfile(input);
        const bool opened = engine_.setInputDevice(input).isEmpty();
        // A first pick becomes the user's microphone only once it worked.
        if (chosen.isNotEmpty() || opened) settings_->setValue("inputDevice", input);
    }
    pushParamsToEngine();

    // The program's own cable was removed meanwhile (a server restart, say): make it again.
    const bool firstStart = !settings_->containsKey("cableDevice");
    auto outputs = engine_.listOutputDevices();
    auto cable = cableDevice();
    // Recreates only the program's own cable. The empty result counts as success, and the output
    // list is read again so the new cable appears in it.
    if (cable == kVirtualCableSinkDescription && !outputs.contains(cable) &&
        endpoints_->findOrCreateVirtualCable().isEmpty())
        outputs = engine_.listOutputDevices();
    // A stored cable that is gone falls back to any cable the engine can find.
    if (cable.isEmpty() || !outputs.contains(cable)) cable = engine_.findCableDevice();
    // A first start with no cable anywhere makes the program's own (where the
    // system allows), so the virtual microphone is there from the first minute.
    if (cable.isEmpty() && firstStart && endpoints_->findOrCreateVirtualCable().isEmpty())
        cable = engine_.findCableDevice();
    if (cable.isNotEmpty()) {
        settings_->setValue("cableDevice", cable);
        engine_.setCableDevice(cable);
    }
    if (const auto monitor = monitorDeviceSetting(); monitor.isNotEmpty() && outputs.contains(monitor))
        engine_.setMonitorDevice(monitor);
}

void AppState::setInputDevice(const juce::String& name) {
    const auto current = inputDevice();
    if (current == name && engine_.isInputOpen()) return;
    saveMicProfile(current);
    settings_->setValue("inputDevice", name);
    // An unknown microphone resets the noise data and the gain but keeps the other parameters.
    if (!loadMicProfile(name)) {
        // A microphone of its own: no other microphone's noise, rate or gain.
        noiseFloorDb_ = 0.0f;
        noiseRate_ = 0.0;
        noiseProfile_.clear();
        engine_.setNoiseProfile(noiseProfile_);
        params_.input.gainDb = 0.0f;
        pushParamsToEngine();
        notifyStateChanged();
    }
    engine_.setInputDevice(name);
    notifyDevicesChanged();
}

void AppState::setCableDevice(const juce::String& name) {
    settings_->setValue("cableDevice", name);
    engine_.setCableDevice(name);
}

void AppState::setMonitorDevice(const juce::String& name) {
    settings_->setValue("monitorDevice", name);
    // Keeps the processed sound from being sent back into the cable.
    if (name.isNotEmpty() && name == cableDevice()) setMonitoring(false);
    engine_.setMonitorDevice(name);
}

void AppState::setDeviceType(const juce::String& name) {
    settings_->setValue("deviceType", name);
    engine_.setDeviceType(name);
}

void AppState::setAudioFormat(double sampleRate, int bufferSize) {
    settings_->setValue("sampleRate", sampleRate);
    settings_->setValue("bufferSize", bufferSize);
    engine_.setAudioFormat(sampleRate, bufferSize);
}

void AppState::setCableRouting(bool on) {
    settings_->setValue("cableRouting", on);
    engine_.setCableRouting(on);
    notifyDevicesChanged();
}

void AppState::setMonitoring(bool on) {
    const auto monitor = monitorDeviceSetting();
    const bool monitorIsCable = monitor.isNotEmpty() && monitor == cableDevice();
    // Monitoring is never switched on while the monitor device is the cable, even when on is true.
    engine_.setMonitoring(on && !monitorIsCable);
    notifyDevicesChanged();
}

void AppState::setMonitorVolume(float gain) {
    settings_->setValue("monitorVolume", gain);
    engine_.setMonitorVolume(gain);
}

void AppState::setMonitorProcessed(bool on) {
    settings_->setValue("monitorProcessed", on);
    engine_.setMonitorProcessed(on);
}

bool AppState::ensureMonitorDevice() {
    if (engine_.isMonitorOpen()) return true;
    const auto outputs = engine_.listOutputDevices();
    auto monitor = monitorDeviceSetting();
    // Picks the stored device if it is listed, else the first non-cable output with a headphones
    // name, else the first non-cable output. The second loop keeps its first find because it
    // checks isEmpty.
    if (monitor.isEmpty() || !outputs.contains(monitor)) {
        monitor = {};
        for (const auto& name : outputs)
            if (!isCableName(name) && isHeadphonesName(name)) {
                monitor = name;
                break;
            }
        for (const auto& name : outputs)
            if (monitor.isEmpty() && !isCableName(name)) monitor = name;
        if (monitor.isEmpty()) return false;
    }
    setMonitorDevice(monitor);
    // Returns false only when the stored device is not listed and there is no non-cable output.
    return outputs.contains(monitor);
}

// Linux has no driver to install: the program makes its own cable.
#if JUCE_LINUX
constexpr const char* kNoCableMessage =
    "Kein virtuelles Kabel gefunden. Bitte zuerst \"Virtuelles Kabel einrichten\" klicken.";
#else
constexpr const char* kNoCableMessage =
    "Kein VB-CABLE gefunden. Bitte zuerst installieren und den PC neu starten.";
#endif

// On Linux the program brings its own cable: it is created when none exists.
juce::String AppState::autoConnectCable() {
    auto name = engine_.findCableDevice();
    // Only one attempt is made to create the cable.
    if (name.isEmpty() && endpoints_->findOrCreateVirtualCable().isEmpty()) name = engine_.findCableDevice();
    if (name.isEmpty()) return juce::String::fromUTF8(kNoCableMessage);
    setCableDevice(name);
    setCableRouting(true);
    return engine_.cableError();
}

juce::String AppState::setCableAsDefaultMic() {
    const auto current = endpoints_->getDefaultMicName();
    // Nothing is recorded while a cable is already the default, so a second call does not replace
    // the real microphone with the cable.
    if (!isCableLikeMicName(current)) {
        settings_->setValue("prevDefaultMicId", endpoints_->getDefaultMicId());
        settings_->setValue("prevDefaultMicName", current);
    }
    return endpoints_->setDefaultMicByName(defaultMicCandidates());
}

juce::String AppState::restoreDefaultMic() {
    const auto id = settings_->getValue("prevDefaultMicId");
    if (id.isEmpty()) return juce::String::fromUTF8("Es wurde kein früheres Standardmikrofon gespeichert.");
    const auto result = endpoints_->setDefaultMicById(id);
    // Cleared only on success, so a failed restore can be tried again.
    if (result.isEmpty()) settings_->removeValue("prevDefaultMicId");
    return result;
}

}  // namespace vmp
