#pragma once

#include <algorithm>
#include <cmath>

namespace vmp {

// −120 dB stands for silence in every meter and detector.
inline constexpr float kSilenceDb = -120.0f;

// Linear gain or level to dB, never below the silence floor (0 and NaN included).
inline float gainToDb(float gain) noexcept {
    return gain > 0.0f ? std::max(20.0f * std::log10(gain), kSilenceDb) : kSilenceDb;
}

// Power (a mean square) to dB, never below the floor's dB.
inline float powerToDb(float power, float floor) noexcept {
    return 10.0f * std::log10(std::max(power, floor));
}

inline double powerToDb(double power, double floor) noexcept {
    return 10.0 * std::log10(std::max(power, floor));
}

inline float dbToGain(float db) noexcept {
    return std::pow(10.0f, db / 20.0f);
}

}  // namespace vmp
