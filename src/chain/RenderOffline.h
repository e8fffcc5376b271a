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

// Whether two settings agree on the chain's input stages (input gain,
// high-pass, hum filter, noise suppression).
bool sameInputStages(const ChainParams& a, const ChainParams& b);

// A recording after the chain's input stages, followed by the stages' answer
// to enough silence for any delay the later stages can add.
struct SuppressedRecording {
    ChainParams params;  // whose input stages made it
    std::vector<float> samples;
    std::size_t length = 0;  // of the recording itself
    double sampleRate = 48000.0;
};

// Renders that differ only after noise suppression start from one
// suppressed recording: renderOffline(params, samples, ...) equals
// renderSuppressed(suppressOffline(params, samples, ...), params) sample for
// sample. Any thread.
SuppressedRecording suppressOffline(const ChainParams& params, std::span<const float> samples, double sampleRate,
                                    std::span<const float> noiseProfile = {});
// Empty when params have other input stages than the recording's.
std::vector<float> renderSuppressed(const SuppressedRecording& suppressed, const ChainParams& params,
                                    int* latency = nullptr);

}  // namespace vmp
