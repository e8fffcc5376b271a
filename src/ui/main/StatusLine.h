#pragma once

#include <juce_core/juce_core.h>

#include "engine/EngineStatus.h"

namespace vmp::ui {

// The header's one-line summary of where the voice goes. Held in German;
// displayText translates the preset name and the message when drawn.
struct StatusLine {
    enum class Tone { Good, Warn, Bad };
    bool route = false;  // microphone → preset → message
    juce::String device;
    juce::String preset;
    juce::String message;
    Tone tone = Tone::Bad;

    juce::String displayText() const;
    bool operator==(const StatusLine&) const = default;
};

// cableRouted: the cable output is switched on.
StatusLine makeStatusLine(const EngineStatus& status, bool muted, bool cableRouted,
                          const juce::String& presetName);

}  // namespace vmp::ui
