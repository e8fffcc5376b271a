#pragma once

#include <algorithm>
#include <cmath>

namespace vmp {

// The nearest 24-bit value of a sample, clipped to full scale and
// left-justified in 32 bits as the framework's writers take it; NaN becomes
// silence. The framework's own float conversion rounds a step too low for
// half the positive range. Any thread; no allocation.
inline int toLeftJustified24(float sample) {
    constexpr double kScale = 1 << 23;
    if (std::isnan(sample)) return 0;
    const double scaled = std::clamp(std::round(static_cast<double>(sample) * kScale), -kScale, kScale - 1.0);
    return static_cast<int>(scaled) * (1 << 8);
}

}  // namespace vmp
