#pragma once

#include <juce_core/juce_core.h>

#include "../AudioEndpoints.h"

namespace vmp {

// Recording endpoints of a PulseAudio or PipeWire server. Every call opens its
// own short connection, so the object holds no server state between calls.
// Message thread.
class PulseAudioEndpoints final : public AudioEndpoints {
  public:
    static inline const juce::String kSetFailedText =
        juce::String::fromUTF8("Standardgerät konnte nicht gesetzt werden.");
    static inline const juce::String kMicNotFoundText =
        "Das virtuelle Mikrofon (CABLE Output) wurde nicht gefunden.";
    static inline const juce::String kCannotReadText =
        juce::String::fromUTF8("Windows-Audiogeräte konnten nicht gelesen werden.");
    static inline const juce::String kCableFailedText = "Das virtuelle Kabel konnte nicht angelegt werden.";

    juce::String getDefaultMicId() override;
    juce::String getDefaultMicName() override;
    juce::String setDefaultMicById(const juce::String& id) override;
    // Monitors of outputs are not microphones and are never chosen.
    juce::String setDefaultMicByName(const juce::StringArray& candidates) override;

    juce::String openMicrophonePrivacySettings() override;

    // Loads a null sink "Velmora Pro Virtual Cable" and a source "Velmora Pro
    // Microphone" on its monitor; the server keeps both after the program ends.
    juce::String findOrCreateVirtualCable() override;
    bool virtualCableExists() override;
};

}  // namespace vmp
