#pragma once

#include <cmath>
#include <span>
#include <vector>

#include "chain/ChainParams.h"
#include "chain/RenderOffline.h"

namespace vmp::fuzz {

// Whatever settings a file or code gives go to the voice chain as they are
// read: they must be sanitized already, and a short voice-like tone through
// the chain (with the noise profile read beside them) must come out finite.
inline void checkReadParams(const ChainParams& params, std::span<const float> noiseProfile = {}) {
    ChainParams again = params;
    sanitize(again);
    if (!(again == params)) __builtin_trap();
    static const std::vector<float> tone = [] {
        std::vector<float> samples(1920);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = 0.3f * std::sin(0.04f * static_cast<float>(i)) * std::sin(0.0013f * static_cast<float>(i));
        return samples;
    }();
    for (float sample : renderOffline(params, tone, 48000.0, noiseProfile))
        if (!std::isfinite(sample)) __builtin_trap();
}

}  // namespace vmp::fuzz
