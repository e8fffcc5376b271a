#pragma once

#include <juce_core/juce_core.h>

#include "platform/VirtualCableNames.h"

namespace vmp {

// Device kinds recognised by name, ignoring letter case. Pure; any thread.

// The cable's playback side, where the processed voice goes.
bool isCableName(const juce::String& name);
// The cable's recording side, never a sensible microphone for the voice chain.
bool isCableRecordingName(const juce::String& name);
// A default microphone that must not be remembered as the user's own one.
bool isCableLikeMicName(const juce::String& name);
// Preferred monitor outputs.
bool isHeadphonesName(const juce::String& name);
// Outputs whose sound the microphone may pick up again.
bool isLoudspeakerName(const juce::String& name);

// Fragments of the cable's recording side, in order of preference, for making
// it the system's default microphone.
juce::StringArray defaultMicCandidates();

}  // namespace vmp
