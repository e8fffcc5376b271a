#pragma once

#include <juce_core/juce_core.h>

#include <vector>

#include "PulseServerState.h"

namespace vmp {

// One device as the program offers it: a unique display name and the
// server's id behind it.
struct PulseDeviceEntry {
    juce::String displayName;
    juce::String pulseName;
    int channels = 0;
    int sampleRate = 0;
};

// The inputs and outputs offered to the user. Inputs are the real sources
// first, then the sink monitors; the program's own virtual microphone and the
// monitor of its own cable are left out, because recording them would feed
// the program its own output.
class PulseDeviceList {
  public:
    PulseDeviceList() = default;
    explicit PulseDeviceList(const PulseServerState& state);

    juce::StringArray names(bool inputs) const;
    const PulseDeviceEntry* find(const juce::String& displayName, bool inputs) const;
    int indexOf(const juce::String& displayName, bool inputs) const;
    // The server's default device, or the first one when the default is not offered.
    int defaultIndex(bool inputs) const;

  private:
    const std::vector<PulseDeviceEntry>& entries(bool inputs) const { return inputs ? inputs_ : outputs_; }

    std::vector<PulseDeviceEntry> inputs_;
    std::vector<PulseDeviceEntry> outputs_;
    juce::String defaultSource_;
    juce::String defaultSink_;
};

}  // namespace vmp
