#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace vmp::test {

// Samples and the 24-bit code each must be written as: full scale and beyond,
// the upper half where a truncating conversion loses a step, values between
// two steps.
inline std::vector<std::pair<float, int>> pcm24Cases() {
    constexpr double kLsb = 1.0 / (1 << 23);
    return {
        {-1.0f, -8388608},
        {1.0f, 8388607},
        {1.5f, 8388607},
        {-1.5f, -8388608},
        {0.0f, 0},
        {float(kLsb), 1},
        {float(-kLsb), -1},
        {float(4194304 * kLsb), 4194304},
        {float(6000001 * kLsb), 6000001},
        {float(8388607 * kLsb), 8388607},
        {float(-6000001 * kLsb), -6000001},
        {float(1000.3 * kLsb), 1000},
        {float(-1000.7 * kLsb), -1001},
        {std::numeric_limits<float>::infinity(), 8388607},
        {std::numeric_limits<float>::quiet_NaN(), 0},
    };
}

// The 24-bit codes of a mono file's samples; empty when it cannot be read.
inline std::vector<int> read24BitCodes(const juce::File& file) {
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(file));
    if (reader == nullptr || reader->bitsPerSample != 24 || reader->numChannels != 1) return {};
    std::vector<int> codes(static_cast<size_t>(reader->lengthInSamples));
    int* channels[] = {codes.data()};
    if (!reader->read(channels, 1, 0, static_cast<int>(codes.size()), false)) return {};
    for (int& code : codes) code /= 256;
    return codes;
}

}  // namespace vmp::test
