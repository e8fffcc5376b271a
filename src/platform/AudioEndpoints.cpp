/*
 * Chooses the endpoint implementation at compile time: PulseAudio on Linux, Core Audio on Windows,
 * and elsewhere a stub whose setters return kNotAvailableText.
 */
#include "AudioEndpoints.h"

#if JUCE_LINUX
#include "linux/PulseAudioEndpoints.h"
#elif JUCE_WINDOWS
#include "windows/CoreAudioEndpoints.h"
#endif

namespace vmp {

#if !JUCE_LINUX && !JUCE_WINDOWS
namespace {

// Until this system has its own implementation every operation says so.
class UnavailableAudioEndpoints final : public AudioEndpoints {
  public:
    // Empty id and name are the interface's failure value, so callers treat this system like a
    // failed query.
    juce::String getDefaultMicId() override { return {}; }
    juce::String getDefaultMicName() override { return {}; }
    juce::String setDefaultMicById(const juce::String&) override { return kNotAvailableText; }
    juce::String setDefaultMicByName(const juce::StringArray&) override { return kNotAvailableText; }
    juce::String openMicrophonePrivacySettings() override { return kNotAvailableText; }
    juce::String findOrCreateVirtualCable() override { return kNotAvailableText; }
    // No cable can be created here, so none is reported to exist.
    bool virtualCableExists() override { return false; }
};

}  // namespace
#endif

std::unique_ptr<AudioEndpoints> createAudioEndpoints() {
#if JUCE_LINUX
    return std::make_unique<PulseAudioEndpoints>();
#elif JUCE_WINDOWS
    return std::make_unique<CoreAudioEndpoints>();
#else
    return std::make_unique<UnavailableAudioEndpoints>();
#endif
}

}  // namespace vmp
