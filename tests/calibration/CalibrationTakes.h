/*
 * Builds synthetic takes at a fixed 48 kHz for the calibration tests: sine tones, noise scaled to
 * an RMS level, burst-and-pause "speech", sample-wise mixing and a steep low-pass. Durations go
 * through seconds(), so each length is a sample count at kTakeRate. The helpers change vectors in
 * place or return new ones, and they combine freely; for example, noise is built, scaled and then
 * mixed into speech.
 */
#pragma once

#include <cmath>
#include <numbers>
#include <vector>

#include "calibration/Measurements.h"
#include "chain/Biquad.h"
#include "chain/ChainParams.h"
#include "tests/chain/TestSignals.h"

namespace vmp::test {

constexpr double kTakeRate = 48000.0;

// Truncates toward zero: seconds(0.4) is 19200 samples.
inline std::size_t seconds(double s) {
    return static_cast<std::size_t>(s * kTakeRate);
}

inline void addSine(std::vector<float>& samples, double frequency, double amplitude) {
    for (std::size_t n = 0; n < samples.size(); ++n)
        samples[n] += static_cast<float>(
            amplitude * std::sin(2.0 * std::numbers::pi * frequency * static_cast<double>(n) / kTakeRate));
}

inline void scaleToRmsDb(std::vector<float>& samples, double db) {
    // The gain is the difference between the current RMS level and the target, in dB; an all-zero
    // take stays all zero whatever the gain.
    const double factor = std::pow(10.0, (db - rmsDb(samples)) / 20.0);
    for (float& s : samples) s = static_cast<float>(s * factor);
}

// Broadband "speech": noise in bursts of 300 ms with 100 ms pauses, so that
// the voice detector finds words and gaps.
inline std::vector<float> noiseSpeech(double length, double burstRms, unsigned seed) {
    auto samples = whiteNoise(seconds(length), burstRms, seed);
    for (std::size_t n = 0; n < samples.size(); ++n)
        if (n % seconds(0.4) >= seconds(0.3)) samples[n] = 0.0f;
    return samples;
}

inline std::vector<float> mixed(std::vector<float> a, const std::vector<float>& b) {
    // The result keeps a's length; b is only added where both vectors have samples.
    for (std::size_t n = 0; n < a.size() && n < b.size(); ++n) a[n] += b[n];
    return a;
}

// Eight poles at the cut-off: a headset's steep top end.
inline void steepLowPass(std::vector<float>& samples, double cutoff) {
    // Four cascaded second-order sections at Q 0.707 give the eight poles. Each stage starts from
    // a fresh Biquad and filters the output of the stage before it.
    for (int stage = 0; stage < 4; ++stage) {
        Biquad section;
        section.setCoefficients(
            designBiquad(static_cast<int>(EqBandType::LowPass), kTakeRate, cutoff, 0.707, 0.0));
        for (float& s : samples) s = section.process(s);
    }
}

}  // namespace vmp::test
