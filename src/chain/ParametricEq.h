#pragma once

#include "chain/Biquad.h"
#include "chain/ChainParams.h"

namespace vmp {

// The ten-band equaliser.
class ParametricEq {
  public:
    void prepare(double sampleRate) noexcept;
    void configure(const ChainParams::Eq& p) noexcept;
    float process(float x) noexcept {
        if (!p_.enabled) return x;
        for (int i = 0; i < kEqBandCount; ++i)
            if (p_.band[i].enabled) x = bands_[i].process(x);
        return x;
    }
    void reset() noexcept;
    const Biquad& band(int index) const noexcept { return bands_[index]; }

  private:
    void configureBands(const ChainParams::Eq& p, bool force) noexcept;

    double sampleRate_ = 48000.0;
    ChainParams::Eq p_{};
    Biquad bands_[kEqBandCount];
};

BiquadCoefficients designEqBand(const EqBand& band, double sampleRate) noexcept;

// The equaliser's gain in dB at one frequency, as the chain applies it.
double eqResponseDb(const ChainParams::Eq& eq, double frequency, double sampleRate) noexcept;

}  // namespace vmp
