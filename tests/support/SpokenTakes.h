#pragma once

// Takes that sound like a calibration: a German text spoken by espeak-ng at a
// known peak, and room noise with an optional 50 Hz hum. For the tests that
// link the calibration library.

#include <juce_core/juce_core.h>

#include <cmath>
#include <vector>

#include "calibration/Measurements.h"
#include "tests/calibration/CalibrationTakes.h"
#include "tests/chain/TestSignals.h"
#include "tests/support/TestTones.h"

namespace vmp::test {

inline const char* const kSpokenText =
    "Guten Tag. Ich lese diesen Text in normaler Lautstärke vor, damit das Programm mein Mikrofon "
    "kennenlernt. "
    "Die Sonne scheint, der Wind weht leise über das Feld, und in der Ferne bellt ein Hund. "
    "Sechs Schweizer Schwimmer schwammen schnell zum Steg. Zwei Zwerge zählen zehn Zwetschgen.";

// The text spoken by espeak-ng, at 48 kHz, with its peak at -6 dBFS; empty
// when espeak-ng or sox is missing. The folder takes the intermediate files.
inline std::vector<float> spokenVoice(const juce::File& folder) {
    const auto raw = folder.getChildFile("voice22k.wav");
    const auto resampled = folder.getChildFile("voice48k.wav");
    juce::ChildProcess speak, convert;
    if (!speak.start(juce::StringArray{"espeak-ng", "-v", "de", "-s", "140", "-w", raw.getFullPathName(),
                                       juce::String::fromUTF8(kSpokenText)}) ||
        !speak.waitForProcessToFinish(30000) ||
        !convert.start(
            juce::StringArray{"sox", raw.getFullPathName(), "-r", "48000", resampled.getFullPathName()}) ||
        !convert.waitForProcessToFinish(30000))
        return {};
    double rate = 0.0;
    auto voice = readWavChannel(resampled, rate);
    if (rate != kTakeRate) return {};
    const double factor = std::pow(10.0, (-6.0 - peakDb(voice)) / 20.0);
    for (float& s : voice) s = static_cast<float>(s * factor);
    return voice;
}

constexpr double kHumAmplitude = 0.002;

// Noise with more low than high end, as rooms have, at db RMS; with hum, a
// 50 Hz series (100 and 150 Hz weaker) on top.
inline std::vector<float> roomNoise(std::size_t count, double db, unsigned seed, bool hum) {
    auto noise = whiteNoise(count, 1.0, seed);
    float state = 0.0f;
    for (float& s : noise) s = state = 0.7f * state + 0.3f * s;
    scaleToRmsDb(noise, db);
    if (hum)
        for (int harmonic = 1; harmonic <= 3; ++harmonic)
            addSine(noise, 50.0 * harmonic, kHumAmplitude / harmonic);
    return noise;
}

// The RMS level of roomNoise: the noise and the hum's three sines together.
inline double roomNoiseLevelDb(double db, bool hum) {
    double humPower = 0.0;
    if (hum)
        for (int harmonic = 1; harmonic <= 3; ++harmonic)
            humPower += std::pow(kHumAmplitude / harmonic, 2.0) / 2.0;
    return 10.0 * std::log10(std::pow(10.0, db / 10.0) + humPower);
}

}  // namespace vmp::test
