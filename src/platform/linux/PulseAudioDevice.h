#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

#include "PulseConnection.h"

namespace vmp {

// One PulseAudio source (input) or sink (output) as a device: one stream of
// float samples at the rate and block size asked for (the server resamples),
// driven by the device's own I/O thread, which also runs the device's own
// connection loop. Everything but the I/O thread runs on the message thread.
class PulseAudioDevice : public juce::AudioIODevice, private juce::Thread {
  public:
    static constexpr int kMaxChannels = 2;

    PulseAudioDevice(const juce::String& deviceName, bool isInput, int channels, int nativeRate);
    ~PulseAudioDevice() override;

    juce::StringArray getOutputChannelNames() override;
    juce::StringArray getInputChannelNames() override;
    juce::Array<double> getAvailableSampleRates() override;
    juce::Array<int> getAvailableBufferSizes() override;
    int getDefaultBufferSize() override;

    juce::String open(const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels,
                      double sampleRate, int bufferSizeSamples) override;
    void close() override;
    bool isOpen() override;
    void start(juce::AudioIODeviceCallback* callback) override;
    void stop() override;
    // Any thread: false once the stream failed, even before stop().
    bool isPlaying() override;
    juce::String getLastError() override;

    int getCurrentBufferSizeSamples() override;
    double getCurrentSampleRate() override;
    int getCurrentBitDepth() override;
    juce::BigInteger getActiveOutputChannels() const override;
    juce::BigInteger getActiveInputChannels() const override;
    // Measured by the I/O thread while running; any thread may read them.
    int getOutputLatencyInSamples() override;
    int getInputLatencyInSamples() override;
    int getXRunCount() const noexcept override;

  private:
    juce::String openStream(const juce::BigInteger& channels, double sampleRate, int bufferSize);
    juce::String connectStream(const juce::String& pulseName);
    void prepareBuffers();
    void pauseStream();
    void joinIoThread();

    // I/O thread.
    void run() override;
    bool streamIsHealthy() const;
    void fail();
    void pushBlocks();
    void pullBlocks();
    void collect(const float* frames, size_t count);
    void measureLatency();

    static void countXRun(pa_stream*, void* device);

    const bool isInput_;
    int deviceChannels_;
    int nativeRate_;
    std::unique_ptr<PulseConnection> connection_;
    pa_stream* stream_ = nullptr;
    juce::String lastError_;
    juce::String lostText_;

    double sampleRate_ = 0.0;
    int blockSize_ = 0;
    size_t blockBytes_ = 0;
    int backlogFrames_ = 0;
    juce::BigInteger activeChannels_;
    int activeCount_ = 0;
    juce::AudioBuffer<float> planar_;
    std::vector<float> interleaved_;
    std::array<float*, kMaxChannels> activePointers_{};
    int collected_ = 0;
    bool lagging_ = false;

    juce::AudioIODeviceCallback* callback_ = nullptr;
    std::atomic<bool> playing_{false};
    std::atomic<int> xruns_{0};
    std::atomic<int> latencySamples_{0};
};

}  // namespace vmp
