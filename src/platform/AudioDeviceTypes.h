#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>
#include <vector>

namespace vmp {

// Device types the program adds in front of the framework's own, in the order
// to register them with AudioDeviceManager::addAudioDeviceType. On Linux this
// is "PulseAudio" when a PulseAudio or PipeWire server answers; elsewhere (and
// without a server) it is empty and the framework's types are used alone.
// Message thread.
std::vector<std::unique_ptr<juce::AudioIODeviceType>> createPlatformDeviceTypes();

}  // namespace vmp
