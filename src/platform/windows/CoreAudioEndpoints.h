#pragma once

#include "WindowsHeaders.h"

#include <juce_core/juce_core.h>

#include "../AudioEndpoints.h"

namespace vmp {

// Recording endpoints through Core Audio. The virtual cable is the outside
// driver's; it is found here, never created. Message thread.
class CoreAudioEndpoints final : public AudioEndpoints {
  public:
    static inline const juce::String kSetFailedText =
        juce::String::fromUTF8("Standardgerät konnte nicht gesetzt werden.");
    static inline const juce::String kPolicyUnavailableText =
        juce::String::fromUTF8("Windows-Audioeinstellungen konnten nicht geöffnet werden.");
    static inline const juce::String kMicNotFoundText =
        "Das virtuelle Mikrofon (CABLE Output) wurde nicht gefunden.";
    static inline const juce::String kCannotReadText =
        juce::String::fromUTF8("Windows-Audiogeräte konnten nicht gelesen werden.");
    static inline const juce::String kCableMissingText =
        juce::String::fromUTF8("Kein VB-CABLE gefunden. Bitte zuerst installieren und den PC neu starten.");

    // The system's undocumented policy-configuration object, the only way to
    // change the default endpoint.
    static constexpr GUID kPolicyConfigClass = {
        0x870af99c, 0x171d, 0x4f9e, {0xaf, 0x0d, 0xe6, 0x3d, 0xf4, 0x0c, 0x2b, 0xc9}};
    static constexpr GUID kPolicyConfigInterface = {
        0xf8679f50, 0x850a, 0x41cf, {0x9c, 0x72, 0x43, 0x0f, 0x29, 0x02, 0x90, 0xc8}};

    // Index of the first name that contains any candidate, both lower-cased;
    // names are tried in their order, candidates in theirs. -1 without a match.
    static int firstMatchingName(const juce::StringArray& names, const juce::StringArray& candidates);

    // Active recording endpoints in the system's order: ids and friendly names
    // (an endpoint whose name cannot be read has an empty one). False when
    // they cannot be enumerated.
    static bool listMicrophones(juce::StringArray& ids, juce::StringArray& names);

    juce::String getDefaultMicId() override;
    juce::String getDefaultMicName() override;
    // All three roles are tried even when one fails.
    juce::String setDefaultMicById(const juce::String& id) override;
    juce::String setDefaultMicByName(const juce::StringArray& candidates) override;

    // The classic sound control panel on its recording tab; nothing when
    // control.exe is missing.
    juce::String openMicrophonePrivacySettings() override;

    juce::String findOrCreateVirtualCable() override;
    // An active playback endpoint of the outside cable driver.
    bool virtualCableExists() override;
};

}  // namespace vmp
