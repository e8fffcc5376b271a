#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <vector>

namespace vmp::test {

// A sine tone written as a 16-bit stereo WAV file.
bool writeToneWav(const juce::File& file, double frequency, double seconds, double sampleRate,
                  float amplitude);

// Mono 32-bit float samples written as a WAV file.
bool writeMonoWav(const juce::File& file, const std::vector<float>& samples, double sampleRate);

// The first channel of a WAV file; empty when it cannot be read.
std::vector<float> readWavChannel(const juce::File& file, double& sampleRate);

// A tone in a recording, measured between rising zero crossings.
struct ToneMeasurement {
    double frequency = 0.0;  // from the median period
    double seconds = 0.0;    // from the first to the last crossing
    double rms = 0.0;        // median level of single periods
};

ToneMeasurement measureTone(const float* samples, size_t count, double sampleRate);

}  // namespace vmp::test
