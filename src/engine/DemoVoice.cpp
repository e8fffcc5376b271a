/*
 * Builds the demo voice sample by sample: generate advances a sample clock, and sampleAt adds a
 * mains hum, the harmonic voice under its syllable envelope, and noise drawn from nextUniform.
 */
#include "engine/DemoVoice.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>

namespace vmp {
namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr std::uint64_t kNoiseSeed = 1234;
constexpr int kHarmonics = 28;

// Syllables at 3.7 Hz, silent for the last 0.5 s of every 2.6 s.
double envelope(double t) noexcept {
    // At t = 2.3 s, fmod gives 2.3 ≥ 2.1, so the gate is 0.
    const double speaking = std::fmod(t, 2.6) < 2.1 ? 1.0 : 0.0;
    // Only the positive half of each sine cycle passes, so each syllable is followed by an equal
    // silence.
    return std::pow(std::max(std::sin(kTwoPi * 3.7 * t), 0.0), 1.5) * speaking;
}

double formant(double frequency, double centre, double width, double height) noexcept {
    // One width away from the centre, distance is 1 and the peak falls to half its height.
    const double distance = (frequency - centre) / width;
    return height / (1.0 + distance * distance);
}

double voice(double t) noexcept {
    // The pitch glides between 123 and 147 Hz.
    const double f0 = 135.0 + 12.0 * std::sin(kTwoPi * 0.6 * t);
    double sum = 0.0;
    for (int k = 1; k <= kHarmonics; ++k) {
        const double f = k * f0;
        const double amplitude = (formant(f, 1650.0, 380.0, 0.6) + formant(f, 550.0, 260.0, 1.0) +
                                  formant(f, 2700.0, 500.0, 0.35)) /
                                 k;
        sum += amplitude * std::sin(kTwoPi * k * f0 * t + k);
    }
    return sum;
}

float sampleAt(double t, float r) noexcept {
    const double hum = 0.004 * std::sin(kTwoPi * 50.0 * t);
    return static_cast<float>(hum + 1.1 * envelope(t) * voice(t) + 0.006 * (2.0 * r - 1.0));
}

}  // namespace

float nextUniform(std::uint64_t& seed) noexcept {
    constexpr std::uint64_t kMask = (std::uint64_t{1} << 48) - 1;
    seed = (seed * 25214903917u + 11u) & kMask;
    const auto bits = static_cast<std::uint32_t>(seed >> 16);
    // Top 32 of the 48 bits, scaled by 2^-32; the clamp keeps float rounding below 1.
    return std::min(static_cast<float>(bits) * 0x1p-32f, 0.9999999f);
}

std::vector<float> DemoVoice::generate(double seconds) {
    // For example, 1 s gives floor(48000 / 480) = 100 blocks, or 48000 samples.
    const double blocks = seconds > 0.0 ? std::floor(seconds * kSampleRate / kBlockSize) : 0.0;
    std::vector<float> samples(static_cast<std::size_t>(blocks) * kBlockSize);
    std::uint64_t seed = kNoiseSeed;
    for (float& sample : samples) {
        const double t = clock_ / kSampleRate;
        clock_ += 1.0;
        sample = sampleAt(t, nextUniform(seed));
    }
    return samples;
}

}  // namespace vmp
