#pragma once

#include <cmath>
#include <functional>
#include <numbers>

namespace vmp::test {

// Steady-state gain in dB of a per-sample process at one frequency: a sine runs
// for a second to settle, then the output level of the next half second is
// compared with the input level.
inline double measuredGainDb(const std::function<float(float)>& process, double frequency,
                             double sampleRate) {
    const int settle = static_cast<int>(sampleRate);
    const int measure = static_cast<int>(sampleRate / 2);
    double in = 0.0, out = 0.0;
    for (int n = 0; n < settle + measure; ++n) {
        const float x =
            static_cast<float>(0.25 * std::sin(2.0 * std::numbers::pi * frequency * n / sampleRate));
        const float y = process(x);
        if (n >= settle) {
            in += static_cast<double>(x) * x;
            out += static_cast<double>(y) * y;
        }
    }
    return 10.0 * std::log10(out / in);
}

}  // namespace vmp::test
