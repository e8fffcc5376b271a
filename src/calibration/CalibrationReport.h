#pragma once

#include <string>
#include <vector>

#include "calibration/Measurements.h"
#include "chain/ChainParams.h"

namespace vmp {

// One calibration result: what was measured in the three takes, the
// microphone's class, the suggested settings and the before/after values.
// A plain value record; texts are UTF-8.
struct CalibrationReport {
    float noiseFloorDb = -90.0f;
    bool humDetected = false;
    float humFreq = 0.0f;
    bool lowRumble = false;
    float speechLevelDb = -90.0f;
    float speechPeakDb = -90.0f;
    float crestDb = 0.0f;
    float voicedRatio = 0.0f;
    float bassRelDb = 0.0f;
    float lowMidRelDb = 0.0f;
    float presenceRelDb = 0.0f;
    float airRelDb = 0.0f;
    std::vector<float> resonances;
    float sibilanceFreq = 6500.0f;
    float loudPeakDb = -90.0f;
    bool nearClipping = false;
    bool clipped = false;
    float snrDb = 0.0f;
    float gainDb = 0.0f;
    bool valid = false;
    float bandwidthHz = 20000.0f;
    bool bandLimited = false;
    bool transientNoise = false;
    std::string micClass;
    std::vector<float> bandCentres;
    std::vector<float> profileBefore;
    std::vector<float> targetProfile;
    std::vector<float> profileAfter;
    float deviationBeforeDb = 0.0f;
    float deviationAfterDb = 0.0f;
    float speechOverNoiseWhileSpeakingDb = 0.0f;
    float noiseBelowSpeechBeforeDb = -120.0f;
    float noiseBelowSpeechAfterDb = -120.0f;
    float variationBeforeDb = 0.0f;
    float variationAfterDb = 0.0f;
    std::vector<std::string> notes;
    ChainParams params;
    std::vector<float> noiseProfile;
};

// Measures the takes (silence, normal reading, loud speech; mono at the
// sample rate) and derives settings from the current ones. A pure function:
// runs on any thread, shares nothing.
CalibrationReport analyzeCalibration(const std::vector<float>& silence, const std::vector<float>& normal,
                                     const std::vector<float>& loud, double sampleRate,
                                     const ChainParams& current);

// A number as the report's texts write it: one decimal, decimal comma.
std::string reportNumber(double value);

}  // namespace vmp
