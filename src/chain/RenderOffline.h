#pragma once

#include <span>
#include <vector>

#include "chain/ChainParams.h"

namespace vmp {

// Runs a whole mono recording through a fresh chain and returns the result
// aligned with the input (the chain's delay is cut off). Any thread; shares
// nothing with the live chains. An empty noise profile means none. The delay
// that was cut off goes to *latency when given.
std::vector<float> renderOffline(const ChainParams& params, std::span<const float> samples, double sampleRate,
                                 std::span<const float> noiseProfile = {}, int* latency = nullptr);

}  // namespace vmp
