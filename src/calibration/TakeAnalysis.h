#pragma once

#include <span>
#include <vector>

#include "calibration/CalibrationReport.h"

namespace vmp {

// What the measurements of the takes hand on to the settings derivation.
struct TakeAnalysis {
    std::span<const float> silence;
    std::span<const float> normal;
    double sampleRate = 48000.0;
    int blockLength = 960;        // 20 ms
    std::vector<bool> voiced;     // one flag per whole block of the normal take
    std::vector<float> speech;    // the voiced blocks joined
    ToneProfile margin{};         // speech over noise per tone band
    ToneProfile profileBefore{};  // normalised tone profile of the speech
};

// Derives the settings from the measurements, verifies them by rendering the
// takes, adds the notes, and sets valid.
void deriveSettings(CalibrationReport& report, const TakeAnalysis& takes);

// The samples of the voiced whole blocks, in order.
std::vector<float> voicedSamples(std::span<const float> take, const std::vector<bool>& voiced,
                                 int blockLength);

}  // namespace vmp
