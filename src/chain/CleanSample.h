#pragma once

#include <cmath>

namespace vmp {

// Denormal-small, NaN and infinite values become 0.
inline float cleanSample(float x) noexcept {
    return (std::isfinite(x) && std::fabs(x) >= 1e-20f) ? x : 0.0f;
}

}  // namespace vmp
