#include "chain/VoiceActivityDetector.h"

#include "chain/Smoothing.h"

#include <cmath>

namespace vmp {

void VoiceActivityDetector::prepare(double sampleRate) noexcept {
    energyCoefficient_ = smoothingCoefficient(0.03, sampleRate);
    // 0.5 dB per second; a rate of 0 would make the floor jump to its ceiling.
    floorRiseFactor_ = sampleRate > 0.0 ? static_cast<float>(std::pow(10.0, 0.05 / sampleRate)) : 1.0f;
    energy_ = 0.0f;
    noiseFloor_ = 1e-7f;
    holdCounter_ = 0;
    holdLength_ = static_cast<int>(sampleRate * 0.3);
    voiceActive_ = false;
}

}  // namespace vmp
