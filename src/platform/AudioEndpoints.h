#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace vmp {

// The system's recording endpoints and the program's own virtual cable.
// Operations that can fail return a message text, "" on success. All of them
// block for the short time the system takes; call them on the message thread.
class AudioEndpoints {
  public:
    static inline const juce::String kNotAvailableText =
        juce::String::fromUTF8("Auf diesem System nicht verfügbar.");

    virtual ~AudioEndpoints() = default;

    // The system's id and readable name of the default microphone, "" on failure.
    virtual juce::String getDefaultMicId() = 0;
    virtual juce::String getDefaultMicName() = 0;
    virtual juce::String setDefaultMicById(const juce::String& id) = 0;
    // Makes the first microphone whose name contains any candidate (ignoring
    // case) the default; microphones are tried in the system's order.
    virtual juce::String setDefaultMicByName(const juce::StringArray& candidates) = 0;

    virtual juce::String openMicrophonePrivacySettings() = 0;

    // Creates the program's own cable where the system allows it; a cable that
    // is already there is kept.
    virtual juce::String findOrCreateVirtualCable() = 0;
    virtual bool virtualCableExists() = 0;
};

// The implementation for this system.
std::unique_ptr<AudioEndpoints> createAudioEndpoints();

}  // namespace vmp
