#pragma once

#include <cmath>

namespace vmp {

// Denormal-small, NaN and infinite values become 0.
inline float cleanSample(float x) noexcept {
    return (std::isfinite(x) && std::fabs(x) >= 1e-20f) ? x : 0.0f;
}

// A smoothing state that has decayed this far is silence: set to 0 before it
// sinks into denormal numbers, which cost many times a normal operation.
inline void flushTinyState(float& state) noexcept {
    if (std::fabs(state) < 1e-30f) state = 0.0f;
}

}  // namespace vmp
