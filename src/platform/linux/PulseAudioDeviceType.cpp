/*
 * Offers the server's sources and sinks as JUCE devices. scanForDevices opens a short connection,
 * reads one server snapshot and keeps it as a PulseDeviceList. The name, index and create calls
 * later consult only that stored list. When no server answers, the list is replaced by an empty
 * one.
 */
#include "PulseAudioDeviceType.h"

#include "PulseAudioDevice.h"
#include "PulseConnection.h"

namespace vmp {

PulseAudioDeviceType::PulseAudioDeviceType() : juce::AudioIODeviceType("PulseAudio") {}

bool PulseAudioDeviceType::isServerAvailable() {
    PulseConnection connection;
    // The connection lives only for this call and is torn down by its destructor; only whether
    // connect returned an empty error matters.
    return connection.connect().isEmpty();
}

void PulseAudioDeviceType::scanForDevices() {
    PulseConnection connection;
    // readServerState runs only after a successful connect; otherwise the list is cleared, so no
    // stale names remain.
    const auto state = connection.connect().isEmpty() ? readServerState(connection) : std::nullopt;
    devices_ = state ? PulseDeviceList(*state) : PulseDeviceList();
}

juce::StringArray PulseAudioDeviceType::getDeviceNames(bool wantInputNames) const {
    return devices_.names(wantInputNames);
}

int PulseAudioDeviceType::getDefaultDeviceIndex(bool forInput) const {
    return devices_.defaultIndex(forInput);
}

int PulseAudioDeviceType::getIndexOfDevice(juce::AudioIODevice* device, bool asInput) const {
    // A device of another type never matches, even when its name is the same.
    if (dynamic_cast<PulseAudioDevice*>(device) == nullptr) return -1;
    return devices_.indexOf(device->getName(), asInput);
}

// An unknown name still yields a device: its open() looks the name up on the
// server again and reports it missing, so the list may be older than the call.
juce::AudioIODevice* PulseAudioDeviceType::createDevice(const juce::String& outputDeviceName,
                                                        const juce::String& inputDeviceName) {
    // Both given or both empty yields null; for example, output "Speakers" with an empty input
    // makes an output device.
    if (outputDeviceName.isNotEmpty() == inputDeviceName.isNotEmpty()) return nullptr;
    const bool isInput = inputDeviceName.isNotEmpty();
    const juce::String& name = isInput ? inputDeviceName : outputDeviceName;
    const PulseDeviceEntry* entry = devices_.find(name, isInput);
    // Without an entry in the list, the device gets 2 channels and rate 0.
    return new PulseAudioDevice(name, isInput, entry != nullptr ? entry->channels : 2,
                                entry != nullptr ? entry->sampleRate : 0);
}

}  // namespace vmp
