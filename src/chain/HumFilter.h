/*
 * Declares the hum notch stage. redesign fills the first activeStages_ biquads, and the inline
 * process runs only those in series.
 */
#pragma once

#include "chain/Biquad.h"
#include "chain/ChainParams.h"

namespace vmp {

// Notches at the mains frequency and its harmonics, all of the same bandwidth.
class HumFilter {
  public:
    // Upper bound on notches; the requested harmonic count is clamped to 1…6.
    static constexpr int kMaxStages = 6;

    void prepare(double sampleRate) noexcept;
    void configure(const ChainParams::Hum& p) noexcept;
    float process(float x) noexcept {
        if (!p_.enabled) return x;
        for (int i = 0; i < activeStages_; ++i) x = stages_[i].process(x);
        return x;
    }
    void reset() noexcept;
    int activeStages() const noexcept { return activeStages_; }
    const Biquad& stage(int index) const noexcept { return stages_[index]; }

  private:
    void redesign() noexcept;

    double sampleRate_ = 48000.0;
    ChainParams::Hum p_{};
    Biquad stages_[kMaxStages];
    // Number of designed notches. It can be smaller than the harmonic count when upper harmonics
    // pass 0.45 of the rate.
    int activeStages_ = 0;
};

}  // namespace vmp
