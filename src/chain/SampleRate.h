#pragma once

namespace vmp {

// The rate to work at when a device has not told one yet (or reports 0).
inline constexpr double kDefaultSampleRate = 48000.0;

inline constexpr double rateOrDefault(double sampleRate) noexcept {
    return sampleRate > 0.0 ? sampleRate : kDefaultSampleRate;
}

}  // namespace vmp
