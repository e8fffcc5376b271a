/*
 * Computes a compressor's static gain curve, an automatic make-up estimate, and a per-sample
 * feed-forward compressor built on that curve. prepare stores the rate, re-runs configure with the
 * kept group and clears the state; configure turns the group and its style into detector type,
 * smoothing coefficients, knee, saturation drive and make-up gain. configure reads the stored
 * rate, so a rate change needs prepare, not configure alone. process measures level, asks the
 * curve for the target reduction, smooths it with attack or release, and applies gain, make-up and
 * optional saturation.
 */
#include "chain/Compressor.h"

#include "chain/CleanSample.h"
#include "chain/Decibels.h"
#include "chain/Smoothing.h"

#include <algorithm>
#include <cmath>

namespace vmp {

// Worked example with threshold -20, ratio 4, knee 6: -24 dB passes unchanged, -20 dB lies in the
// knee and gives about -20.56 dB, and -10 dB gives -17.5 dB. The knee and the straight line meet
// at d = w/2, so the curve has no step.
float compressorCurve(float levelDb, float thresholdDb, float ratio, float kneeDb) noexcept {
    const float r = std::max(ratio, 1.0f);
    const float w = std::max(kneeDb, 0.0f);
    const float d = levelDb - thresholdDb;
    if (2.0f * d < -w) return levelDb;
    if (w > 0.0f && w >= 2.0f * std::fabs(d)) {
        const float intoKnee = d + w / 2.0f;
        return levelDb + (1.0f / r - 1.0f) * intoKnee * intoKnee / (2.0f * w);
    }
    return thresholdDb + d / r;
}

float autoMakeupDb(float thresholdDb, float ratio, float kneeDb) noexcept {
    constexpr float kSpeechLevelDb = -14.0f;
    const float reduction = kSpeechLevelDb - compressorCurve(kSpeechLevelDb, thresholdDb, ratio, kneeDb);
    // With threshold -22, ratio 3 and knee 6 the -14 dB level comes out at about -19.33 dB, a 5.33
    // dB reduction, so make-up is about 3.73 dB.
    return std::clamp(reduction * 0.7f, 0.0f, 18.0f);
}

void Compressor::prepare(double sampleRate) {
    sampleRate_ = sampleRate;
    configure(p_);
    reset();
}

void Compressor::configure(const ChainParams::Comp& p) noexcept {
    p_ = p;
    float attackMs = p.attackMs;
    float releaseMs = p.releaseMs;
    rmsDetector_ = true;
    programRelease_ = false;
    drive_ = 0.0f;
    kneeDb_ = p.kneeDb;
    // Defaults are reset above before the switch, so changing style never inherits another style's
    // settings; an out-of-range style falls to the default branch.
    switch (static_cast<CompressorStyle>(p.style)) {
        case CompressorStyle::Broadcast:
            drive_ = 0.04f;
            break;
        case CompressorStyle::Vocal:
            rmsDetector_ = false;
            break;
        case CompressorStyle::Fast:
            rmsDetector_ = false;
            attackMs *= 0.25f;
            releaseMs *= 0.6f;
            drive_ = 0.12f;
            break;
        case CompressorStyle::Soft:
            attackMs *= 2.0f;
            drive_ = 0.03f;
            programRelease_ = true;
            break;
        case CompressorStyle::Vintage:
            drive_ = 0.1f;
            kneeDb_ = std::max(p.kneeDb, 10.0f);
            break;
        default:  // Transparent, and anything unknown
            break;
    }
    attackCoef_ = smoothingCoefficientMs(std::max(attackMs, 0.05f), sampleRate_);
    releaseCoef_ = smoothingCoefficientMs(std::max(releaseMs, 5.0f), sampleRate_);
    // The slow coefficient uses four times the release and is only used by the programme-dependent
    // release.
    slowReleaseCoef_ = smoothingCoefficientMs(std::max(4.0f * releaseMs, 5.0f), sampleRate_);
    rmsCoef_ = smoothingCoefficientMs(5.0, sampleRate_);
    // Auto make-up follows the knee the user set, so the vintage style's wider
    // knee does not change the make-up it is compared with.
    const float makeupDb = p.autoMakeup ? autoMakeupDb(p.thresholdDb, p.ratio, p.kneeDb) : p.makeupDb;
    makeupLinear_ = dbToGain(std::clamp(makeupDb, -12.0f, 24.0f));
}

float Compressor::process(float x) noexcept {
    if (!p_.enabled) {
        reductionDb_ = 0.0f;
        return x;
    }
    float levelDb = -120.0f;
    if (rmsDetector_) {
        power_ = (1.0f - rmsCoef_) * x * x + rmsCoef_ * power_;
        flushTinyState(power_);
        // +3 dB makes a sine read its peak level, like the peak detector.
        if (power_ > 1e-12f) levelDb = powerToDb(power_, 1e-12f) + 3.0f;
    } else if (x != 0.0f) {
        levelDb = gainToDb(std::fabs(x));
    }
    // The curve never lies above its input for ratios of 1 or more, so target is 0 or negative.
    const float target = compressorCurve(levelDb, p_.thresholdDb, p_.ratio, kneeDb_) - levelDb;

    float coef = attackCoef_;
    // Both values are at or below 0; a reduction already as deep as the target or deeper needs
    // releasing, anything shallower uses attack.
    if (reductionDb_ <= target) {
        coef = releaseCoef_;
        // Deep reduction releases slower (up to 4x at 10 dB), like an optical cell.
        if (programRelease_)
            coef += std::clamp(-reductionDb_ / 10.0f, 0.0f, 1.0f) * (slowReleaseCoef_ - releaseCoef_);
    }
    reductionDb_ = (1.0f - coef) * target + coef * reductionDb_;
    if (reductionDb_ > -1e-20f) reductionDb_ = 0.0f;  // no denormals while releasing

    float y = dbToGain(reductionDb_) * x * makeupLinear_;
    // Drive 0.1 gives h = 0.2 and k = 1.2; a full-scale 1.0 becomes about 0.939, while small
    // signals pass almost unchanged because tanh(ky)/k is close to y there.
    if (drive_ > 0.0f) {
        const float h = 2.0f * drive_;
        const float k = 1.0f + h;
        y += (std::tanh(k * y) / k - y) * h;
    }
    return y;
}

// Keeps coefficients and the configured group; only the detector and gain state return to silence.
void Compressor::reset() noexcept {
    power_ = 0.0f;
    reductionDb_ = 0.0f;
}

}  // namespace vmp
