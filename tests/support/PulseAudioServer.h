#pragma once

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "PipeWireServer.h"
#include "Subprocess.h"

namespace vmp::test {

// A throw-away PulseAudio server in a temporary folder, with null sinks whose
// monitors stand in for microphones. While it runs, this process's
// environment points every libpulse client (the code under test, pactl,
// paplay, parecord) at it; stop() restores the environment and removes the
// folder. Tests start and stop it on the test thread, typically once per suite.
// With VMP_TEST_SOUND_SERVER=pipewire it is PipeWire's PulseAudio front end
// instead, so the same tests cover both servers.
class PulseAudioServer {
  public:
    struct NullSink {
        juce::String name;
        juce::String description;
        int rate = 48000;
    };
    // A source that is no monitor, like a real microphone; it records silence.
    struct NullSource {
        juce::String name;
        juce::String description;
        int channels = 1;
    };

    PulseAudioServer() = default;
    ~PulseAudioServer();
    PulseAudioServer(const PulseAudioServer&) = delete;
    PulseAudioServer& operator=(const PulseAudioServer&) = delete;

    // Starts the server with these devices, the start set.
    ::testing::AssertionResult start(const std::vector<NullSink>& sinks,
                                     const std::vector<NullSource>& sources = {});
    void stop();

    // Runs pactl with these arguments; its output goes to *output when given.
    ::testing::AssertionResult pactl(const juce::StringArray& arguments, juce::String* output = nullptr);
    // Unloads every module whose arguments mention the fragment, whoever loaded it.
    ::testing::AssertionResult unloadModulesMentioning(const juce::String& fragment);

    // Hot-plug: a device appears (a sink with its monitor) or vanishes. Any
    // device may be unloaded, also one of the start set.
    ::testing::AssertionResult loadSink(const NullSink& sink);
    ::testing::AssertionResult loadSource(const NullSource& source);
    ::testing::AssertionResult unloadSink(const juce::String& name);  // a sink or a source
    // Back to the start set: unloads what tests added and brings back what
    // they unloaded, e.g. from TearDown.
    void unloadRuntimeModules();

    // paplay into a sink, waiting until the file has been played.
    ::testing::AssertionResult play(const juce::File& wav, const juce::String& sink);
    std::unique_ptr<Subprocess> startPlaying(const juce::File& wav, const juce::String& sink);
    // parecord of a source (e.g. "speakers.monitor") into a mono float WAV at
    // 48000 Hz, its left channel; terminating the process finishes the file.
    std::unique_ptr<Subprocess> startRecording(const juce::String& source, const juce::File& wav);

    juce::File getFolder() const { return folder_; }
    // Whether this is PipeWire's front end (VMP_TEST_SOUND_SERVER=pipewire).
    bool isPipeWire() const { return pipeWire_ != nullptr; }

  private:
    struct Device {
        juce::String module;
        juce::StringArray arguments;
        int index = -1;  // -1 while unloaded
    };

    static Device nullSink(const NullSink& sink);
    Device nullSource(const NullSource& source) const;
    ::testing::AssertionResult load(const juce::String& name, Device device, bool startSet);
    ::testing::AssertionResult unloadModule(int index);
    void pointEnvironmentAtServer();
    void restoreEnvironment();
    bool answers();
    ::testing::AssertionResult startPulseAudio();
    bool running();
    juce::String logs() const;
    // With PipeWire, waits until the default sink WirePlumber chose passes the check.
    ::testing::AssertionResult waitForDefault(const std::function<bool(const juce::String&)>& chosen);

    juce::File folder_;
    Subprocess daemon_;
    std::unique_ptr<PipeWireServer> pipeWire_;
    std::map<juce::String, Device> startDevices_;
    std::map<juce::String, Device> addedDevices_;
    std::map<juce::String, std::optional<juce::String>> savedEnvironment_;
};

}  // namespace vmp::test
