#pragma once

#include <cmath>

namespace vmp {

// One-pole coefficient of a time constant: exp(−1 / (T · rate)), and 0 when T
// or the rate is not positive. Smoothing v towards t is v = (1 − c)·t + c·v.
inline float smoothingCoefficient(double seconds, double sampleRate) noexcept {
    if (seconds <= 0.0 || sampleRate <= 0.0) return 0.0f;
    return static_cast<float>(std::exp(-1.0 / (seconds * sampleRate)));
}

inline float smoothingCoefficientMs(double ms, double sampleRate) noexcept {
    return smoothingCoefficient(ms * 0.001, sampleRate);
}

}  // namespace vmp
