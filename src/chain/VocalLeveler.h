#pragma once

#include "chain/ChainParams.h"

namespace vmp {

// A slow gain rider that moves the speech level towards a target. It adapts only
// while the speech detector reports voice, so pauses and breaths never pump.
class VocalLeveler {
  public:
    // Called off the audio thread, before processing starts or while it is stopped.
    void prepare(double sampleRate) noexcept;
    void configure(const ChainParams::Leveler& p) noexcept { p_ = p; }
    float process(float x, bool voiceActive) noexcept;
    void reset() noexcept;

    // The correction in dB; positive raises a quiet voice.
    float gainDb() const noexcept { return gainDb_; }

  private:
    double sampleRate_ = 48000.0;
    ChainParams::Leveler p_{};
    float power_ = 0.0f;
    float powerCoef_ = 0.0f;
    float gainDb_ = 0.0f;
    float upStepDb_ = 0.0f;
    float downStepDb_ = 0.0f;
};

}  // namespace vmp
