#pragma once

#include "chain/ChainParams.h"

namespace vmp {

enum class CompressorStyle : int { Transparent = 0, Broadcast, Vocal, Fast, Soft, Vintage };

// Static curve shared by the compressor and its curve view: output level in dB
// for an input level, with a quadratic soft knee kneeDb wide centred on the
// threshold. Ratios below 1 act as 1, negative knees as a hard knee.
float compressorCurve(float levelDb, float thresholdDb, float ratio, float kneeDb) noexcept;

// 70 % of the reduction a -14 dB signal receives (a typical speech level),
// between 0 and 18 dB.
float autoMakeupDb(float thresholdDb, float ratio, float kneeDb) noexcept;

// Feed-forward compressor with six styles that differ in detector, timing,
// knee and a touch of soft saturation.
class Compressor {
  public:
    // Not the audio thread (chain set-up); keeps the configured group.
    void prepare(double sampleRate);
    void configure(const ChainParams::Comp& p) noexcept;
    float process(float x) noexcept;
    void reset() noexcept;

    // Current gain change in dB, never above 0.
    float reductionDb() const noexcept { return reductionDb_; }

    // What the style made of the group, for the curve view and the tests.
    float attackCoefficient() const noexcept { return attackCoef_; }
    float releaseCoefficient() const noexcept { return releaseCoef_; }
    float slowReleaseCoefficient() const noexcept { return slowReleaseCoef_; }
    float drive() const noexcept { return drive_; }
    bool rmsDetector() const noexcept { return rmsDetector_; }
    bool programRelease() const noexcept { return programRelease_; }
    float kneeDb() const noexcept { return kneeDb_; }
    float makeupLinear() const noexcept { return makeupLinear_; }

  private:
    double sampleRate_ = 48000.0;
    ChainParams::Comp p_{};
    float power_ = 0.0f;
    float reductionDb_ = 0.0f;
    float attackCoef_ = 0.0f;
    float releaseCoef_ = 0.0f;
    float slowReleaseCoef_ = 0.0f;
    float rmsCoef_ = 0.0f;
    float makeupLinear_ = 1.0f;
    float drive_ = 0.0f;
    float kneeDb_ = 0.0f;
    bool rmsDetector_ = true;
    bool programRelease_ = false;
};

}  // namespace vmp
