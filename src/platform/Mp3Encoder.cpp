/*
 * Turns float samples into the 16-bit input the MP3 encoder accepts, and builds its failure
 * message. makeMp3Input checks the count and rate first, passes rates MP3 supports straight to
 * pcm16Input, and otherwise resamples to 48000 Hz with convertTo48k before converting.
 */
#include "Mp3Encoder.h"

#include <algorithm>
#include <cmath>

namespace vmp {
namespace {

constexpr double kConvertedRate = 48000.0;
// Beyond these a file's rate is taken for broken: converting it would make
// dozens of times its samples, or none at all.
constexpr double kLowestRate = 1000.0;
constexpr double kHighestRate = 768000.0;

bool hasMp3Rate(int rate) {
    return rate == 48000 || rate == 44100 || rate == 32000;
}

// Linear interpolation at a fixed step. For example, at 22050 Hz the step is 0.459375, giving
// floor(22050 / 0.459375) = 48000 samples. Output 3 sits at position 1.378125, so it is samples[1]
// plus 0.378125 of the way to samples[2].
std::vector<float> convertTo48k(const float* samples, int count, double sampleRate) {
    const double step = sampleRate / kConvertedRate;
    const auto length = static_cast<size_t>(std::floor(count / step));
    // count is at least 1 here because makeMp3Input returned earlier for zero or fewer samples, so
    // this never wraps.
    const auto last = static_cast<size_t>(count - 1);
    std::vector<float> converted(length);
    for (size_t i = 0; i < length; ++i) {
        const double position = static_cast<double>(i) * step;
        // The clamps to last keep rounding at the end from reading past the final sample, which is
        // then repeated instead of interpolated.
        const size_t k = std::min(static_cast<size_t>(position), last);
        const double fraction = position - static_cast<double>(k);
        const float x0 = samples[k];
        const float x1 = samples[std::min(k + 1, last)];
        converted[i] = static_cast<float>(x0 + (x1 - x0) * fraction);
    }
    return converted;
}

std::int16_t toPcm16(float sample) {
    return static_cast<std::int16_t>(std::lround(std::clamp(sample, -1.0f, 1.0f) * 32767.0));
}

Mp3Input pcm16Input(const float* samples, size_t count, int sampleRate) {
    Mp3Input input{std::vector<std::int16_t>(count), sampleRate};
    std::transform(samples, samples + count, input.samples.begin(),
                   [](float sample) { return toPcm16(sample); });
    return input;
}

}  // namespace

// toHexString gives lower-case digits without leading zeros, so 0x1f becomes "0000001F".
juce::String mp3FailureText(std::uint32_t code) {
    return juce::String::fromUTF8("MP3-Export fehlgeschlagen (Fehlercode 0x") +
           juce::String::toHexString(static_cast<juce::int64>(code)).paddedLeft('0', 8).toUpperCase() + ").";
}

Mp3Input makeMp3Input(const float* samples, int count, double sampleRate) {
    if (count <= 0 || !std::isfinite(sampleRate) || sampleRate < kLowestRate || sampleRate > kHighestRate) return {};
    // Rounding first lets a near rate such as 44099.6 count as 44100 and skip resampling.
    const auto rate = static_cast<int>(std::lround(sampleRate));
    if (hasMp3Rate(rate)) return pcm16Input(samples, static_cast<size_t>(count), rate);
    const std::vector<float> converted = convertTo48k(samples, count, sampleRate);
    return pcm16Input(converted.data(), converted.size(), static_cast<int>(kConvertedRate));
}

}  // namespace vmp
