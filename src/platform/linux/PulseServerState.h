#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace vmp {

class PulseConnection;

// One sink or source as the server lists it.
struct PulseNode {
    juce::String name;         // the server's id, e.g. "alsa_input.usb-…"
    juce::String description;  // what people read, e.g. "USB Microphone"
    int channels = 0;
    int sampleRate = 0;
    juce::String monitorOfSink;  // sources only: the sink it monitors, "" for real sources
};

// The devices and defaults at one moment, in the server's own order.
struct PulseServerState {
    juce::String defaultSink;
    juce::String defaultSource;
    std::vector<PulseNode> sinks;
    std::vector<PulseNode> sources;

    const PulseNode* findSink(const juce::String& name) const;
    const PulseNode* findSource(const juce::String& name) const;
};

// Asks the server over a connected connection; nothing when it does not answer.
// Runs the connection's loop, so only its owner may call it.
std::optional<PulseServerState> readServerState(PulseConnection& connection);

}  // namespace vmp
