#pragma once

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include "PrivateSessionBus.h"
#include "Subprocess.h"

namespace vmp::test {

// PipeWire with WirePlumber and its PulseAudio front end, private to one test:
// its own session bus, configuration and state folders and no hardware
// monitors, so nothing of the machine's shows up and parallel runs never meet.
// The environment must already name the folder as XDG_RUNTIME_DIR, HOME and
// PULSE_RUNTIME_PATH (PulseAudioServer does), which puts the PulseAudio socket
// at <folder>/native. Destruction stops everything. Test thread.
class PipeWireServer {
  public:
    // Returns once the PulseAudio front end listens; WirePlumber may still be loading.
    ::testing::AssertionResult start(const juce::File& folder);
    // Which of the three processes has ended, if any.
    juce::String exited();

  private:
    // Declared in start order: destruction ends them the other way round.
    PrivateSessionBus bus_;
    Subprocess pipewire_;
    Subprocess wireplumber_;
    Subprocess pulse_;
};

}  // namespace vmp::test
