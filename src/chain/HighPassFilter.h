/*
 * Declares the high-pass stage. Its inline process runs one biquad, or two in series at slope 2,
 * and passes the input through untouched while disabled.
 */
#pragma once

#include "chain/Biquad.h"
#include "chain/ChainParams.h"

namespace vmp {

// Butterworth high-pass of 12 or 24 dB per octave.
class HighPassFilter {
  public:
    void prepare(double sampleRate) noexcept;
    void configure(const ChainParams::HighPass& p) noexcept;
    float process(float x) noexcept {
        if (!p_.enabled) return x;
        x = sections_[0].process(x);
        return p_.slope == 2 ? sections_[1].process(x) : x;
    }
    void reset() noexcept;
    // Read-only access to section 0 or 1; the index is not checked.
    const Biquad& section(int index) const noexcept { return sections_[index]; }

  private:
    void redesign() noexcept;

    double sampleRate_ = 48000.0;
    ChainParams::HighPass p_{};
    Biquad sections_[2];
};

}  // namespace vmp
