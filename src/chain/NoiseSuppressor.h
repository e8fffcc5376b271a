#pragma once

#include <array>
#include <complex>
#include <memory>
#include <vector>

#include "chain/ChainParams.h"
#include "chain/Fftw.h"
#include "chain/RnnoiseNetwork.h"

namespace vmp {

// Removes background noise with two engines: the neural network on 10 ms
// frames at 48 kHz followed by an attenuation of speech pauses, and a
// short-time spectral Wiener filter with a tracked noise estimate that works
// at any rate. At level 3 with the network available both run in series.
// Everything but prepare, learnNoiseProfile and noiseProfile belongs to the
// audio thread and never allocates.
class NoiseSuppressor {
  public:
    static constexpr int kFrame = RnnoiseNetwork::kFrameSize;
    static constexpr int kNeuralLatency = 2 * kFrame;

    NoiseSuppressor();
    ~NoiseSuppressor();
    // Owns FFT plans and the network; sharing or moving them is never needed.
    NoiseSuppressor(const NoiseSuppressor&) = delete;
    NoiseSuppressor& operator=(const NoiseSuppressor&) = delete;
    NoiseSuppressor(NoiseSuppressor&&) = delete;
    NoiseSuppressor& operator=(NoiseSuppressor&&) = delete;

    // Not the audio thread: allocates, plans the FFT and builds the network
    // the first time it runs at 48 kHz. Drops the noise estimate.
    void prepare(double sampleRate);
    // Level first, so that a level change resets even when the engine stays.
    void configure(const ChainParams::Noise& p) noexcept {
        if (p.level != level_) setLevel(p.level);
        setEngine(p.engine);
    }
    void setLevel(int level) noexcept;
    // Does nothing when the engine is unchanged.
    void setEngine(int engine) noexcept;

    float process(float x) noexcept {
        if (level_ == 0 || !prepared_) return x;
        if (engine_ == 1 && neuralAvailable_) {
            const float y = frameOut_[framePos_];
            frameIn_[framePos_] = x;
            if (++framePos_ == kFrame) processNeuralFrame();
            if (level_ != 3) return y;
            x = y;
        }
        const float out = outputBuffer_[outIndex_++];
        inputBuffer_[n_ - hop_ + inCount_] = x;
        if (++inCount_ == hop_) {
            processClassicFrame();
            inCount_ = 0;
            outIndex_ = 0;
        }
        return out;
    }

    // Clears the signal memory; the noise estimate survives.
    void reset() noexcept;
    int latencySamples() const noexcept;

    // Not the audio thread: estimates the noise from a recording of the room.
    // Needs at least one classic frame of samples.
    void learnNoiseProfile(const float* samples, int count);
    // Not the audio thread: a copy of the noise power per bin.
    std::vector<float> noiseProfile() const;
    // Ignored unless count is the number of bins of the prepared frame length.
    void setNoiseProfile(const float* values, int count) noexcept;

    float noiseReductionDb() const noexcept { return noiseReductionDb_; }
    bool neuralAvailable() const noexcept { return neuralAvailable_; }
    float speechProbability() const noexcept { return speechProbability_; }
    int level() const noexcept { return level_; }
    int engine() const noexcept { return engine_; }
    int frameLength() const noexcept { return n_; }
    int bins() const noexcept { return bins_; }

  private:
    using Plan = FftwPlan;

    void updateStrength() noexcept;
    void processNeuralFrame() noexcept;
    void processClassicFrame() noexcept;
    void forwardWindowed(const float* samples) noexcept;
    void networkFailed() noexcept;
    void releaseFft() noexcept;

    double sampleRate_ = 48000.0;
    int level_ = 2;
    int engine_ = 1;
    bool prepared_ = false;

    // Classic filter.
    int n_ = 512;
    int hop_ = 256;
    int bins_ = 257;
    std::vector<float> window_;
    std::vector<float> inputBuffer_;
    std::vector<float> overlapBuffer_;
    std::vector<float> outputBuffer_;
    std::vector<float> noisePower_;
    std::vector<float> smoothedPower_;
    std::vector<float> cleanPower_;
    std::vector<float> gains_;
    std::vector<float> rawGains_;
    std::unique_ptr<float, FftwFree> fftTime_;
    std::unique_ptr<std::complex<float>, FftwFree> spectrum_;
    Plan forward_;
    Plan inverse_;
    int inCount_ = 0;
    int outIndex_ = 0;
    float gainFloor_ = 1.0f;
    float overSubtraction_ = 1.0f;
    float riseFactor_ = 1.0f;
    float noiseReductionDb_ = 0.0f;
    bool noiseInitialised_ = false;

    // Neural engine.
    std::unique_ptr<RnnoiseNetwork> network_;
    bool networkBroken_ = false;
    bool neuralAvailable_ = false;
    std::array<float, kFrame> frameIn_{};
    std::array<float, kFrame> frameDry_{};
    std::array<float, kFrame> networkIn_{};
    std::array<float, kFrame> networkOut_{};
    std::array<float, kFrame> frameOut_{};
    int framePos_ = 0;
    float speechProbability_ = 0.0f;
    float dryMix_ = 0.0f;
    float pauseGain_ = 1.0f;
    float currentGain_ = 1.0f;
    int speechHold_ = 0;
};

}  // namespace vmp
