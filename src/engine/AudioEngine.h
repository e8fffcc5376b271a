#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "chain/HandOver.h"
#include "chain/VoiceChain.h"
#include "engine/CalibrationCapture.h"
#include "engine/DemoVoice.h"
#include "engine/DeviceSlot.h"
#include "engine/EngineStatus.h"
#include "engine/OutputFifo.h"
#include "engine/RecordingTakes.h"
#include "engine/SpinLock.h"
#include "engine/StudioPlayback.h"

namespace vmp {

// Moves the voice from the microphone through the live chain to the virtual
// cable and the monitor output. Three independent devices, each with its own
// thread and clock; the input thread writes one FIFO per output, and each
// output reads its FIFO through an adaptive resampler. The message thread
// chooses devices, hands over parameters and flips switches; audio threads
// never wait for it. Unless a comment says otherwise, functions belong to the
// message thread.
class AudioEngine : private juce::ChangeListener, private juce::Timer {
  public:
    static constexpr int kMaxBlock = 16384;
    static constexpr int kScopeSize = 8192;
    static constexpr int kScopeCopy = 4096;

    AudioEngine();
    ~AudioEngine() override;

    juce::StringArray listDeviceTypes();
    juce::StringArray listInputDevices();
    juce::StringArray listOutputDevices();
    juce::String findCableDevice();
    juce::String deviceType() const { return deviceType_; }
    void setDeviceType(const juce::String& name);
    void setAudioFormat(double sampleRate, int bufferSize);
    double wantedSampleRate() const { return wantedSampleRate_; }
    int wantedBufferSize() const { return wantedBufferSize_; }

    // Each returns the error text of the open, "" on success.
    juce::String setInputDevice(const juce::String& name);
    juce::String setCableDevice(const juce::String& name);
    juce::String setMonitorDevice(const juce::String& name);
    juce::String wantedInput() const { return input_.wanted; }
    juce::String wantedCable() const { return cable_.wanted; }
    juce::String wantedMonitor() const { return monitor_.wanted; }

    // Message thread; cheap enough for every frame: the device lists are
    // scanned by the watchdog and on device changes, never here.
    EngineStatus getStatus();
    bool isInputOpen() const { return inputOpen_; }
    bool isMonitorOpen() const { return monitorOpen_; }
    double inputSampleRate() const { return inputSampleRate_.load(); }
    juce::String cableError() const { return cableError_; }

    // Either switch also resets its FIFO: what the ring still holds predates the switch.
    void setCableRouting(bool on);
    void setMonitoring(bool on);
    void setMonitorProcessed(bool processed) { monitorProcessed_.store(processed); }
    void setMonitorVolume(float gain) { monitorVolume_.store(gain); }
    bool isCableRouting() const { return cableRouting_.load(); }
    bool isMonitoring() const { return monitoring_.load(); }
    bool isMonitorProcessed() const { return monitorProcessed_.load(); }
    float monitorVolume() const { return monitorVolume_.load(); }

    // The effective parameters, for the live and the studio chain.
    void publishParams(const ChainParams& params);
    // The first 1025 values go to the live and the studio chain; none clears
    // the live chain's learnt profile at its next start.
    void setNoiseProfile(const std::vector<float>& values);
    // Message thread: the number of values last handed over (0: none).
    int noiseProfileSize() const noexcept { return noiseProfileSize_; }

    // Studio playback of a take pair on the monitor output.
    void setPlaybackBuffers(std::vector<float> original, std::vector<float> processed, double sampleRate);
    // Opens a monitor device first when none is open; returns whether playback was already on.
    bool startPlayback(bool loop);
    void stopPlayback() { studio_.stop(); }
    bool isPlaying() const { return studio_.isPlaying(); }
    void setPlaybackSource(PlaybackSource source) { studio_.setSource(source); }
    PlaybackSource playbackSource() const { return studio_.source(); }
    void setPlaybackGains(float originalGain, float processedGain) {
        studio_.setGains(originalGain, processedGain);
    }
    void requestRerender() { studio_.requestRerender(); }
    void setPlaybackPosition(double fraction) { studio_.setPosition(fraction); }
    double playbackPosition() const { return studio_.position(); }

    // The next seconds of raw microphone input, kept in memory for measuring.
    void startCalibrationCapture(double seconds);
    double calibrationCaptureProgress() const { return capture_.progress(); }
    std::vector<float> takeCalibrationCapture() { return capture_.take(); }
    bool isCalibrationCapturing() const { return capture_.isCapturing(); }

    // A/B recording: the raw and the processed voice of every input piece go
    // into a pair of WAV files in folder, named after the start time. Returns
    // "" or the message to show. A running recording is ended first.
    juce::String startRecording(const juce::File& folder);
    // Completes both files.
    void stopRecording();
    // From the next input block on, pieces go to neither file.
    void setRecordingPaused(bool on) { recordingPaused_.store(on); }
    bool isRecording() const { return recording_.load(); }
    bool isRecordingPaused() const { return recordingPaused_.load(); }
    // Any thread: the length of each take so far.
    double recordedSeconds() const;
    // Any thread: pieces of the running recording that reached neither take
    // (the disk fell behind, or the recording lock was busy).
    int recordingDrops() const noexcept { return recordingDrops_.load(std::memory_order_relaxed); }

    // Runs a synthetic voice through the input path instead of a microphone;
    // from the first call on, the input device stays closed.
    void feedDemoInput(double seconds);

    // Any thread: the 4096 latest raw (which 0) or processed (which 1) samples, oldest first.
    void copyScope(int which, float* destination) const;
    // Any thread: the live chain's meters.
    ChainMeters& meters() noexcept { return liveChain_.meters(); }

    // Called after every device change.
    std::function<void()> onDevicesChanged;

  private:
    class InputCallback : public juce::AudioIODeviceCallback {
      public:
        explicit InputCallback(AudioEngine& engine) : engine_(engine) {}
        void audioDeviceIOCallbackWithContext(const float* const* inputs, int numInputs,
                                              float* const* outputs, int numOutputs, int numSamples,
                                              const juce::AudioIODeviceCallbackContext& context) override;
        void audioDeviceAboutToStart(juce::AudioIODevice* device) override;
        void audioDeviceStopped() override;
        void audioDeviceError(const juce::String& message) override;

      private:
        AudioEngine& engine_;
    };

    class OutputCallback : public juce::AudioIODeviceCallback {
      public:
        OutputCallback(AudioEngine& engine, bool isCable) : engine_(engine), isCable_(isCable) {}
        void audioDeviceIOCallbackWithContext(const float* const* inputs, int numInputs,
                                              float* const* outputs, int numOutputs, int numSamples,
                                              const juce::AudioIODeviceCallbackContext& context) override;
        void audioDeviceAboutToStart(juce::AudioIODevice* device) override;
        void audioDeviceStopped() override {}
        void audioDeviceError(const juce::String&) override {}

      private:
        AudioEngine& engine_;
        const bool isCable_;
    };

    // Runs one block through the input path as a device would (input thread,
    // or the message thread in demo mode).
    void processInputBlock(const float* const* channels, int numChannels, int numSamples) noexcept;
    juce::String openDevice(DeviceSlot& slot, const juce::String& name);
    void reopenAll();
    void changeListenerCallback(juce::ChangeBroadcaster* source) override;
    void timerCallback() override;

    // Message thread: the device manager announces a start from the thread
    // that opens the device or adds the callback, before the input path runs.
    void startInput(juce::AudioIODevice& device);
    // Message thread, from a device start; input thread while it runs.
    void takePendingLiveChanges() noexcept;
    void applyLastNoiseProfile() noexcept;
    // Message thread.
    void startDemo();
    // Message thread, before the input path runs: prepares the chain and
    // publishes its latency.
    void prepareLiveChain(double rate);
    void processPiece(const float* first, const float* second, int numChannels, int count,
                      double now) noexcept;
    void selectChannel(const float* first, const float* second, int numChannels, int count) noexcept;
    void writeScopes(int count) noexcept;
    void recordPiece(int count) noexcept;
    // Output threads.
    void startOutput(juce::AudioIODevice& device, bool isCable);
    void renderCable(float* const* outputs, int numOutputs, int numSamples) noexcept;
    void renderMonitor(float* const* outputs, int numOutputs, int numSamples) noexcept;

    // Watchdog, once a second.
    void watchInput();
    void watchCable();
    void refreshCableInstalled();
    void watchMonitor();

    static double now() noexcept;

    InputCallback inputCallback_{*this};
    OutputCallback cableCallback_{*this, true};
    OutputCallback monitorCallback_{*this, false};
    DeviceSlot input_{inputCallback_, true};
    DeviceSlot cable_{cableCallback_, false};
    DeviceSlot monitor_{monitorCallback_, false};

    juce::String deviceType_;
    double wantedSampleRate_ = 48000.0;
    int wantedBufferSize_ = 256;

    // Published by the watchdog for the status.
    bool inputOpen_ = false;
    bool inputLost_ = false;
    juce::String inputName_;
    int inputBufferSize_ = 0;
    int inputChannels_ = 0;
    int inputBitDepth_ = 0;
    bool cableOpen_ = false;
    bool cableInstalled_ = false;
    bool monitorOpen_ = false;
    juce::String cableName_;
    juce::String monitorName_;
    double cableSampleRate_ = 0.0;
    double monitorSampleRate_ = 0.0;
    juce::String inputError_;
    juce::String cableError_;

    std::atomic<double> inputSampleRate_{0.0};
    std::atomic<bool> inputRunning_{false};
    std::atomic<bool> inputFault_{false};
    std::atomic<bool> cableMatches_{false};
    std::atomic<bool> monitorMatches_{false};
    std::atomic<std::int64_t> callbackCount_{0};

    VoiceChain liveChain_;
    // Written where the chain changes (input thread, or the message thread at
    // a device start), read by getStatus on the message thread.
    std::atomic<int> liveLatencySamples_{0};
    int noiseProfileSize_ = 0;  // message thread
    ParamsHandOver liveParams_{defaultChainParams()};
    NoiseProfileHandOver liveNoiseProfile_;
    // Input thread: the profile last taken, set again after every prepare,
    // since preparing drops the chain's noise estimate.
    NoiseProfile lastNoiseProfile_;
    std::vector<float> raw_ = std::vector<float>(kMaxBlock);
    std::vector<float> processed_ = std::vector<float>(kMaxBlock);
    std::vector<float> cableOut_ = std::vector<float>(kMaxBlock);
    std::vector<float> monitorOut_ = std::vector<float>(kMaxBlock);
    juce::AudioProcessLoadMeasurer load_;
    std::atomic<int> zeroRun_{0};
    OutputFifo cableFifo_;
    OutputFifo monitorFifo_;

    std::atomic<bool> cableRouting_{true};
    std::atomic<bool> monitoring_{false};
    std::atomic<bool> monitorProcessed_{true};
    std::atomic<float> monitorVolume_{0.8f};
    std::atomic<double> cableDeviceRate_{48000.0};
    std::atomic<double> monitorDeviceRate_{48000.0};

    std::array<std::atomic<float>, kScopeSize> rawScope_{};
    std::array<std::atomic<float>, kScopeSize> processedScope_{};
    std::atomic<int> scopeIndex_{0};

    // Watchdog state; the missing-device counters only pace rescans and never reset.
    std::int64_t lastCallbackCount_ = 0;
    int stallTicks_ = 0;
    int missingInputTicks_ = 0;
    int missingCableTicks_ = 0;

    SpinLock playbackLock_;
    SpinLock recordingLock_;
    StudioPlayback studio_{playbackLock_};
    CalibrationCapture capture_{recordingLock_};
    DemoVoice demoVoice_;
    bool demoMode_ = false;

    juce::TimeSliceThread recorderThread_{"Velmora Recorder"};
    // Replaced under recordingLock_, which the input thread only tries.
    std::unique_ptr<RecordingTakes> takes_;
    std::atomic<bool> recording_{false};
    std::atomic<bool> recordingPaused_{false};
    std::atomic<std::uint64_t> recordedSamples_{0};
    std::atomic<int> recordingDrops_{0};
};

}  // namespace vmp
