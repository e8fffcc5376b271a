#pragma once

#include <cmath>

namespace vmp {

struct BiquadCoefficients {
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
};

// One second-order section (transposed direct form II) in double precision;
// starts as a pass-through.
class Biquad {
  public:
    float process(float input) noexcept {
        const double x = input;
        const double y = c_.b0 * x + z1_;
        z1_ = c_.b1 * x - c_.a1 * y + z2_;
        z2_ = c_.b2 * x - c_.a2 * y;
        if (std::fabs(z1_) < 1e-25) z1_ = 0.0;
        if (std::fabs(z2_) < 1e-25) z2_ = 0.0;
        return static_cast<float>(y);
    }

    // Takes new coefficients and keeps the state, so a redesign does not click.
    void setCoefficients(const BiquadCoefficients& c) noexcept { c_ = c; }
    const BiquadCoefficients& coefficients() const noexcept { return c_; }
    void clearState() noexcept { z1_ = z2_ = 0.0; }

  private:
    BiquadCoefficients c_;
    double z1_ = 0.0;
    double z2_ = 0.0;
};

// Cookbook designs for EqBandType values; any other type gives a pass-through.
// The gain only acts on the bell and the shelves.
BiquadCoefficients designBiquad(int type, double sampleRate, double freq, double q, double gainDb) noexcept;

// Gain in dB of one section at a frequency.
double biquadResponseDb(const BiquadCoefficients& c, double frequency, double sampleRate) noexcept;

// Design frequencies stay between 5 Hz and 0.49 of the rate (the upper bound wins).
double clampDesignFrequency(double freq, double sampleRate) noexcept;

}  // namespace vmp
