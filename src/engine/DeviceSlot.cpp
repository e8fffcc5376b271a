#include "engine/DeviceSlot.h"

#include "platform/AudioDeviceTypes.h"

namespace vmp {

void DeviceSlot::Manager::createAudioDeviceTypes(juce::OwnedArray<juce::AudioIODeviceType>& types) {
    for (auto& type : createPlatformDeviceTypes()) types.add(type.release());
    juce::AudioDeviceManager::createAudioDeviceTypes(types);
}

DeviceSlot::DeviceSlot(juce::AudioIODeviceCallback& callback, bool isInput)
    : callback_(callback), isInput_(isInput) {}

DeviceSlot::~DeviceSlot() {
    close();
}

void DeviceSlot::close() {
    manager_.removeAudioCallback(&callback_);
    manager_.closeAudioDevice();
}

bool DeviceSlot::attachCallback() {
    if (device() == nullptr) return false;
    // The manager calls its callbacks under a lock that this thread takes too,
    // but only here, in close() and while a device (re)opens: rare moments when
    // the audio restarts anyway, and held just for a list change, so the audio
    // thread never waits on a long hold.
    manager_.addAudioCallback(&callback_);
    return true;
}

bool DeviceSlot::isRunning(const juce::String& wantedName) const {
    auto* current = device();
    return current != nullptr && current->isPlaying() && current->getName() == wantedName;
}

juce::String DeviceSlot::tryOpen(const juce::String& name, double sampleRate, int bufferSize) {
    juce::AudioDeviceManager::AudioDeviceSetup setup;
    (isInput_ ? setup.inputDeviceName : setup.outputDeviceName) = name;
    setup.sampleRate = sampleRate;
    setup.bufferSize = bufferSize;
    setup.useDefaultInputChannels = false;
    setup.useDefaultOutputChannels = false;
    // Two channels on the slot's side, none on the other.
    (isInput_ ? setup.inputChannels : setup.outputChannels).setRange(0, 2, true);
    return manager_.setAudioDeviceSetup(setup, false);
}

juce::String DeviceSlot::open(const juce::String& typeName, const juce::String& name, double sampleRate,
                              int bufferSize) {
    close();
    if (name.isEmpty()) return {};
    manager_.getAvailableDeviceTypes();  // the manager creates its types on first use only
    if (manager_.getCurrentAudioDeviceType() != typeName) {
        manager_.setCurrentAudioDeviceType(typeName, false);
        manager_.closeAudioDevice();
    }
    auto error = tryOpen(name, sampleRate, bufferSize);
    if (error.isNotEmpty() || device() == nullptr) error = tryOpen(name, 0.0, 0);
    return error;
}

}  // namespace vmp
