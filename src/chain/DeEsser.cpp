#include "chain/DeEsser.h"

#include "chain/CleanSample.h"
#include "chain/Decibels.h"
#include "chain/Smoothing.h"

#include <algorithm>
#include <cmath>

namespace vmp {
namespace {

// α divisors (2·Q): a narrower band for detection than for the band that is lowered.
constexpr double kDetectorAlphaDivisor = 2.8;
constexpr double kSplitAlphaDivisor = 1.8;
constexpr double kAttackSeconds = 0.001;
constexpr double kReleaseSeconds = 0.06;
// Per-sample envelope weights: near-instant rise, slow fall, so the detector holds a sibilant's peaks.
constexpr float kEnvelopeRise = 0.4f;
constexpr float kEnvelopeFall = 0.0005f;
// Reducing by 70 % of the excess keeps some of the sibilant's shape instead of flattening it.
constexpr float kReductionPerDbOver = 0.7f;

BiquadCoefficients bandPass(double sampleRate, float freq, double alphaDivisor) noexcept {
    return designBiquad(static_cast<int>(EqBandType::BandPass), sampleRate, freq, alphaDivisor / 2.0, 0.0);
}

}  // namespace

void DeEsser::prepare(double sampleRate) noexcept {
    sampleRate_ = sampleRate;
    attackCoef_ = smoothingCoefficient(kAttackSeconds, sampleRate_);
    releaseCoef_ = smoothingCoefficient(kReleaseSeconds, sampleRate_);
    redesign();
    reset();
}

void DeEsser::configure(const ChainParams::DeEsser& p) noexcept {
    const bool moved = p.freq != p_.freq;
    p_ = p;
    redesign();
    // Old state belongs to another band and would ring into the new one.
    if (moved) {
        detector_.clearState();
        split_.clearState();
    }
}

void DeEsser::redesign() noexcept {
    detector_.setCoefficients(bandPass(sampleRate_, p_.freq, kDetectorAlphaDivisor));
    split_.setCoefficients(bandPass(sampleRate_, p_.freq, kSplitAlphaDivisor));
}

float DeEsser::process(float x) noexcept {
    // Both bands run while off, so they are settled when the stage is switched on.
    const float a = detector_.process(x);
    const float b = split_.process(x);
    if (!p_.enabled) {
        reductionDb_ = 0.0f;
        return x;
    }

    const float level = std::fabs(a);
    if (level > envelope_)
        envelope_ = (1.0f - kEnvelopeRise) * envelope_ + kEnvelopeRise * level;
    else
        envelope_ = (1.0f - kEnvelopeFall) * envelope_ + kEnvelopeFall * level;
    flushTinyState(envelope_);

    const float levelDb = gainToDb(envelope_);
    const float over = levelDb - p_.thresholdDb;
    const float target =
        over > 0.0f ? -std::min(kReductionPerDbOver * over, std::fabs(p_.maxReductionDb)) : 0.0f;
    const float coef = reductionDb_ > target ? attackCoef_ : releaseCoef_;
    reductionDb_ = (1.0f - coef) * target + coef * reductionDb_;
    flushTinyState(reductionDb_);

    const float m = dbToGain(reductionDb_);
    if (p_.mode == kModeWideband) return m * x;
    // Subtracting part of the band-passed copy lowers only the band around the frequency.
    return x + (m - 1.0f) * b;
}

void DeEsser::reset() noexcept {
    detector_.clearState();
    split_.clearState();
    envelope_ = 0.0f;
    reductionDb_ = 0.0f;
}

}  // namespace vmp
