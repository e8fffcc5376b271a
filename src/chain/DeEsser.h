#pragma once

#include "chain/Biquad.h"
#include "chain/ChainParams.h"

namespace vmp {

// Lowers sibilance only when the band around the set frequency gets too loud:
// either just that band (mode 0) or the whole signal (mode 1).
class DeEsser {
  public:
    static constexpr int kModeSplitBand = 0;
    static constexpr int kModeWideband = 1;

    // Called off the audio thread, before processing starts or while it is stopped.
    void prepare(double sampleRate) noexcept;
    void configure(const ChainParams::DeEsser& p) noexcept;
    float process(float x) noexcept;
    void reset() noexcept;

    // The current gain change in dB, 0 or below.
    float reductionDb() const noexcept { return reductionDb_; }

  private:
    void redesign() noexcept;

    double sampleRate_ = 48000.0;
    ChainParams::DeEsser p_{};
    Biquad detector_;
    Biquad split_;
    float envelope_ = 0.0f;
    float reductionDb_ = 0.0f;
    float attackCoef_ = 0.0f;
    float releaseCoef_ = 0.0f;
};

}  // namespace vmp
