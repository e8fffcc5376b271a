#pragma once

#include "chain/ChainMeters.h"
#include "chain/ChainParams.h"
#include "chain/Compressor.h"
#include "chain/DeEsser.h"
#include "chain/Enhancer.h"
#include "chain/GainRamp.h"
#include "chain/HighPassFilter.h"
#include "chain/HumFilter.h"
#include "chain/LookaheadLimiter.h"
#include "chain/NoiseSuppressor.h"
#include "chain/ParametricEq.h"
#include "chain/VocalLeveler.h"
#include "chain/VoiceActivityDetector.h"
#include "chain/VoiceGate.h"

namespace vmp {

// The real-time voice chain: one mono stream processed in place, sample by
// sample, through the stages in their fixed order. After prepare it never
// allocates. prepare, configure, process and reset run on one thread at a
// time (the audio thread of whoever owns the chain); meters are read anywhere.
class VoiceChain {
  public:
    // Not the audio thread: may allocate. Keeps the configured parameters and
    // re-applies them without gain ramps.
    void prepare(double sampleRate);
    // Audio thread, between blocks.
    void configure(const ChainParams& p) noexcept;
    // Audio thread. A count of 0 or less refreshes the sample-independent meters.
    void process(float* samples, int count) noexcept;
    // Audio thread. Clears the stages' signal memory; parameters, gain ramps,
    // the speech detector and the meters stay.
    void reset() noexcept;
    // The delay the chain adds, in samples.
    int latencySamples() const noexcept;

    // Offline renders that differ only after noise suppression can share the
    // first part: the input stages (input gain, high-pass, hum filter, noise
    // suppression), then the output stages (everything after) on their
    // result equal process(). Neither updates the meters. Same thread rules
    // as process.
    void processInputStages(float* samples, int count) noexcept;
    void processOutputStages(float* samples, int count) noexcept;
    int inputStagesLatencySamples() const noexcept;
    // The longest delay the output stages can add at the prepared rate,
    // whatever their parameters.
    int maxOutputStagesLatencySamples() const noexcept;
    // Audio thread (through the noise-profile hand-over), or before processing starts.
    void setNoiseProfile(const float* values, int count) noexcept;

    const ChainParams& params() const noexcept { return params_; }
    double sampleRate() const noexcept { return sampleRate_; }
    ChainMeters& meters() noexcept { return meters_; }
    const ChainMeters& meters() const noexcept { return meters_; }

  private:
    struct BlockStats {
        float inputPeak = 0.0f;
        float outputPeak = 0.0f;
        double inputSquares = 0.0;
        double outputSquares = 0.0;
        int inputClips = 0;
    };

    float processSample(float x, BlockStats& stats) noexcept;
    float inputStages(float x) noexcept;
    float outputStages(float y) noexcept;
    void publishMeters(const BlockStats& stats, int count) noexcept;

    double sampleRate_ = 48000.0;
    ChainParams params_{};
    bool firstConfigure_ = true;
    GainRamp inputGain_;
    GainRamp outputGain_;
    HighPassFilter highPass_;
    HumFilter hum_;
    NoiseSuppressor noise_;
    VoiceActivityDetector detector_;
    VoiceGate gate_;
    VocalLeveler leveler_;
    ParametricEq eq_;
    DeEsser deEsser_;
    Compressor compressor_;
    Enhancer enhancer_;
    LookaheadLimiter limiter_;
    ChainMeters meters_;
};

}  // namespace vmp
