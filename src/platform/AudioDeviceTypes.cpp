#include "AudioDeviceTypes.h"

#if JUCE_LINUX
#include "linux/PulseAudioDeviceType.h"
#endif

namespace vmp {

std::vector<std::unique_ptr<juce::AudioIODeviceType>> createPlatformDeviceTypes() {
    std::vector<std::unique_ptr<juce::AudioIODeviceType>> types;
#if JUCE_LINUX
    if (PulseAudioDeviceType::isServerAvailable()) types.push_back(std::make_unique<PulseAudioDeviceType>());
#endif
    return types;
}

}  // namespace vmp
