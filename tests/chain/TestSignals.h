#pragma once

#include <cmath>
#include <cstddef>
#include <numbers>
#include <random>
#include <vector>

#include "chain/ChainParams.h"

namespace vmp::test {

// Uniform white noise of the given RMS, the same for the same seed.
inline std::vector<float> whiteNoise(size_t count, double rms, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    const float amplitude = static_cast<float>(rms * std::sqrt(3.0));
    std::vector<float> samples(count);
    for (float& s : samples) s = amplitude * uniform(random);
    return samples;
}

// A voiced sound at 48 kHz that the neural suppressor rates as speech: a
// gliding 120-160 Hz fundamental with falling harmonics and two formants, in
// syllables of about 200 ms. frames counts blocks of 480 samples.
inline std::vector<float> voiceLike(int frames, double amplitude) {
    constexpr double pi = std::numbers::pi;
    std::vector<float> samples(static_cast<size_t>(frames) * 480);
    double phase = 0.0;
    for (size_t n = 0; n < samples.size(); ++n) {
        const double t = static_cast<double>(n) / 48000.0;
        const double f0 = 140.0 + 20.0 * std::sin(2.0 * pi * 0.7 * t);
        phase += 2.0 * pi * f0 / 48000.0;
        double value = 0.0;
        for (int h = 1; h <= 30; ++h) {
            const double formant = 1.0 + 2.0 * std::exp(-std::pow((h * f0 - 700.0) / 300.0, 2.0)) +
                                   1.0 * std::exp(-std::pow((h * f0 - 1200.0) / 400.0, 2.0));
            value += formant * std::sin(h * phase) / h;
        }
        const double syllable = 0.5 - 0.5 * std::cos(2.0 * pi * 2.5 * t);
        samples[n] = static_cast<float>(amplitude * syllable * value);
    }
    return samples;
}

// The defaults with every stage switched off: the chain is then only its gains.
inline ChainParams allStagesOff() {
    ChainParams p = defaultChainParams();
    p.highPass.enabled = false;
    p.hum.enabled = false;
    p.noise.level = 0;
    p.gate.enabled = false;
    p.leveler.enabled = false;
    p.eq.enabled = false;
    p.deEsser.enabled = false;
    p.comp.enabled = false;
    p.enhancer.enabled = false;
    p.limiter.enabled = false;
    return p;
}

}  // namespace vmp::test
