/*
 * Smooths the squared signal over 30 ms and compares it with a floor. The floor falls towards the
 * energy when above it and creeps up otherwise. Voice sets a hold counter that must run out before
 * silence is reported.
 */
#pragma once

#include "chain/CleanSample.h"

namespace vmp {

// Energy-based speech detector with a slowly rising noise floor: speech is
// anything about 9 dB above the floor, held for 300 ms.
class VoiceActivityDetector {
  public:
    void prepare(double sampleRate) noexcept;

    void process(float v) noexcept {
        energy_ = (1.0f - energyCoefficient_) * v * v + energyCoefficient_ * energy_;
        flushTinyState(energy_);
        if (noiseFloor_ > energy_)
            noiseFloor_ = 0.999f * noiseFloor_ + 0.001f * energy_;
        else
            noiseFloor_ *= floorRiseFactor_;
        noiseFloor_ = noiseFloor_ < 1e-12f ? 1e-12f : (noiseFloor_ > 1.0f ? 1.0f : noiseFloor_);
        // A factor of 8 in power is about 9 dB. The absolute 1e-8 keeps near-silence from counting
        // as voice when the floor sits at its minimum.
        if (energy_ > 8.0f * noiseFloor_ && energy_ > 1e-8f) {
            holdCounter_ = holdLength_;
            voiceActive_ = true;
        } else if (holdCounter_ > 0) {
            --holdCounter_;
        } else {
            voiceActive_ = false;
        }
    }

    bool voiceActive() const noexcept { return voiceActive_; }
    float noiseFloor() const noexcept { return noiseFloor_; }

  private:
    float energy_ = 0.0f;
    float noiseFloor_ = 1e-7f;
    float energyCoefficient_ = 0.0f;
    float floorRiseFactor_ = 1.0f;
    int holdCounter_ = 0;
    int holdLength_ = 0;
    bool voiceActive_ = false;
};

}  // namespace vmp
