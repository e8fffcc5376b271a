#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

#include "PulseConnection.h"

namespace vmp {

// One PulseAudio source (input) or sink (output) as a device: one stream of
// float samples at the rate and block size asked for (the server resamples),
// driven by the device's own I/O thread, which also runs the device's own
// connection loop. The I/O thread calls the callback's block and error
// functions; every other call belongs to the message thread.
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
    // Kept up to date by the I/O thread while running; any thread may read them.
    int getOutputLatencyInSamples() override;
    int getInputLatencyInSamples() override;
    // Output underruns reported by the server, input queues that overflowed.
    int getXRunCount() const noexcept override;

  private:
    juce::StringArray channelNames() const;
    juce::String openStream(const juce::BigInteger& channels, double sampleRate, int bufferSize);
    juce::String connectStream(const juce::String& pulseName);
    void prepareBuffers();
    void pauseStream();
    void joinIoThread();

    // I/O thread.
    using Clock = std::chrono::steady_clock;
    void run() override;
    bool streamIsHealthy() const;
    void fail();
    void prefill();
    void renderBlock();
    void playTick();
    void pullBlocks();
    void deliverBlock();
    void recordTick(Clock::time_point now);
    void measureLatency();

    static void countXRun(pa_stream*, void* device);
    static int pollUntilDeadline(pollfd* fds, unsigned long count, int timeoutMs, void* device);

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
    size_t backlogBytes_ = 0;
    size_t targetBytes_ = 0;
    juce::BigInteger activeChannels_;
    int activeCount_ = 0;
    juce::AudioBuffer<float> planar_;
    std::vector<float> interleaved_;
    std::array<float*, kMaxChannels> activePointers_{};

    // I/O thread: the pacing clock, one callback per block period.
    Clock::duration period_{};
    Clock::time_point deadline_{};
    bool waitingForInput_ = false;
    int windowTicks_ = 0;
    int windowLength_ = 0;
    size_t windowExtreme_ = 0;
    // Recorded audio waiting for its callback, interleaved frames.
    std::vector<float> ring_;
    size_t ringFrames_ = 0;
    size_t ringRead_ = 0;
    size_t ringFill_ = 0;

    juce::AudioIODeviceCallback* callback_ = nullptr;
    std::atomic<bool> playing_{false};
    std::atomic<int> xruns_{0};
    std::atomic<int> latencySamples_{0};
};

}  // namespace vmp
