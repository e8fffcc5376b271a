/*
 * Synthesises three repeatable calibration takes without a microphone. A single Room generator
 * adds hum and noise to every take. A fresh SyntheticVoice for each take sums 30 formant-weighted
 * harmonics, gates them into syllables, and darkens them with a high shelf.
 */
#include "ui/pages/CalibrationDemonstration.h"

#include <cmath>
#include <cstdint>
#include <numbers>

#include "chain/Biquad.h"
#include "chain/ChainParams.h"
#include "engine/DemoVoice.h"

namespace vmp::ui {
namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr int kHarmonics = 30;
constexpr double kPitchHz = 140.0;

// Two Gaussian bumps near 650 Hz and 1900 Hz sit on a floor of 0.12: f = 650 gives about 0.017 + 1
// + 0.12 ≈ 1.14, and f = 1900 gives about 0.7 + 0.12 = 0.82.
double formantWeight(double f) {
    const double upper = (f - 1900.0) / 650.0;
    const double lower = (f - 650.0) / 380.0;
    return 0.7 * std::exp(-upper * upper) + std::exp(-lower * lower) + 0.12;
}

// The room: mains hum and a little broadband noise, from one generator over all takes.
class Room {
  public:
    float next(double t) {
        return static_cast<float>(0.003 * std::sin(kTwoPi * 50.0 * t) +
                                  0.004 * (2.0 * nextUniform(seed_) - 1.0));
    }

  private:
    // The seed starts at a fixed value and advances across all takes, so the noise continues from
    // one take to the next instead of repeating.
    std::uint64_t seed_ = 7;
};

// A vowel on 140 Hz with a slow vibrato, in syllables that swell and fade,
// darkened above 2.5 kHz as a real voice is.
class SyntheticVoice {
  public:
    explicit SyntheticVoice(double amplitude) : amplitude_(amplitude) {
        // Each harmonic starts at a different phase, so they don't all begin at zero together.
        for (int k = 0; k < kHarmonics; ++k) phase_[k] = k + 1.0;
        shelf_.setCoefficients(
            designBiquad(static_cast<int>(EqBandType::HighShelf), kDemonstrationRate, 2500.0, 0.7, -9.0));
    }

    float next(double t) {
        const double vibrato = 1.0 + 0.03 * std::sin(kTwoPi * 0.6 * t);
        double sum = 0.0;
        for (int k = 1; k <= kHarmonics; ++k) {
            const double f = k * kPitchHz * vibrato;
            sum += formantWeight(f) / k * std::sin(phase_[k - 1]);
            // Wrapping keeps the phase small over long takes; with ±3 % vibrato, the 30th harmonic
            // stays below about 4.33 kHz.
            phase_[k - 1] = std::fmod(phase_[k - 1] + kTwoPi * f / kDemonstrationRate, kTwoPi);
        }
        // Negative half-waves are cut, so each 1/3.3 s cycle is half sound and half silence; the
        // swell moves between 0.2 and 1.0 over a 4 s period.
        const double syllables = std::max(std::sin(kTwoPi * 3.3 * t), 0.0);
        const double swell = 0.6 + 0.4 * std::sin(std::numbers::pi / 2.0 * t);
        return shelf_.process(static_cast<float>(amplitude_ * sum * syllables * swell));
    }

  private:
    double amplitude_;
    double phase_[kHarmonics]{};
    Biquad shelf_;
};

std::vector<float> take(Room& room, double seconds, double voiceAmplitude) {
    std::vector<float> samples(static_cast<std::size_t>(seconds * kDemonstrationRate));
    SyntheticVoice voice(voiceAmplitude);
    for (std::size_t n = 0; n < samples.size(); ++n) {
        const double t = static_cast<double>(n) / kDemonstrationRate;
        // With zero amplitude the voice is never called and the take is pure room.
        const float speech = voiceAmplitude > 0.0 ? voice.next(t) : 0.0f;
        samples[n] = room.next(t) + speech;
    }
    return samples;
}

}  // namespace

CalibrationTakes demonstrationTakes() {
    Room room;
    CalibrationTakes takes;
    takes.silence = take(room, 5.0, 0.0);
    takes.normal = take(room, 18.0, 0.05);
    // Three times the normal amplitude, about 9.5 dB louder.
    takes.loud = take(room, 5.0, 0.15);
    return takes;
}

}  // namespace vmp::ui
