#include "chain/VoiceGate.h"

#include "chain/Smoothing.h"

#include <climits>

namespace vmp {
namespace {

// The detector's speech band: rumble below and hiss above it must not open the gate.
constexpr double kSideHighPassHz = 180.0;
constexpr double kSideLowPassHz = 3800.0;
// α = sin(w0) / 1.4142, the Butterworth section.
constexpr double kSideQ = 1.4142 / 2.0;

// Whole part, kept inside int so odd rates or parameters cannot overflow the conversion.
int wholeSamples(double samples) noexcept {
    if (!(samples > 0.0)) return 0;
    return samples >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(samples);
}

}  // namespace

void VoiceGate::prepare(double sampleRate) {
    sampleRate_ = sampleRate;
    peakAttackCoef_ = smoothingCoefficient(0.0005, sampleRate);
    peakReleaseCoef_ = smoothingCoefficient(0.04, sampleRate);
    powerCoef_ = smoothingCoefficient(0.008, sampleRate);

    // Without a rate there is no frequency to design for; pass-through keeps the detector finite.
    const bool designable = sampleRate > 0.0;
    sideHighPass_.setCoefficients(designable ? designBiquad(static_cast<int>(EqBandType::HighPass),
                                                            sampleRate, kSideHighPassHz, kSideQ, 0.0)
                                             : BiquadCoefficients{});
    sideLowPass_.setCoefficients(designable ? designBiquad(static_cast<int>(EqBandType::LowPass), sampleRate,
                                                           kSideLowPassHz, kSideQ, 0.0)
                                            : BiquadCoefficients{});

    // 50 ms covers the longest look-ahead (30 ms) at any rate with room to spare.
    delayLine_.assign(static_cast<std::size_t>(wholeSamples(sampleRate * 0.05)) + 2, 0.0f);
    lookaheadSamples_ = -1;
    configure(p_);
    reset();
}

void VoiceGate::configure(const ChainParams::Gate& p) noexcept {
    p_ = p;
    gainAttackCoef_ = smoothingCoefficient(std::max(p.attackMs, 0.1f) * 0.001, sampleRate_);
    gainReleaseCoef_ = smoothingCoefficient(std::max(p.releaseMs, 5.0f) * 0.001, sampleRate_);
    holdSamples_ = wholeSamples(std::max(p.holdMs, 0.0f) * 0.001 * sampleRate_);

    closeLevelDb_ = p.thresholdDb - std::max(p.hysteresisDb, 0.0f);
    rangeDb_ = std::fabs(p.rangeDb);
    closedGain_ = rangeDb_ >= 60.0f ? 0.0f : dbToGain(-rangeDb_);
    expansion_ = std::max(p.ratio, 1.0f) - 1.0f;

    int wanted = 0;
    minOpenSamples_ = 0;
    if (p.enabled && p.mode == kHardMode) {
        minOpenSamples_ = wholeSamples(std::max(p.minOpenMs, 0.0f) * 0.001 * sampleRate_);
        const int longest = std::max(static_cast<int>(delayLine_.size()) - 1, 0);
        wanted = std::min(wholeSamples(p.lookaheadMs * 0.001 * sampleRate_), longest);
    }
    // Only a real change clears the line: configure runs on every parameter hand-over.
    if (wanted != lookaheadSamples_) {
        lookaheadSamples_ = wanted;
        std::fill(delayLine_.begin(), delayLine_.end(), 0.0f);
        writeIndex_ = 0;
    }
}

void VoiceGate::reset() noexcept {
    peakEnvelope_ = 0.0f;
    power_ = 0.0f;
    levelDb_ = kSilenceDb;
    holdCounter_ = 0;
    aboveCounter_ = 0;
    // A hard gate starts muted so nothing leaks before speech; the expander starts transparent.
    const bool hard = p_.mode == kHardMode;
    gain_ = hard ? 0.0f : 1.0f;
    open_ = !hard;
    sideHighPass_.clearState();
    sideLowPass_.clearState();
    std::fill(delayLine_.begin(), delayLine_.end(), 0.0f);
    writeIndex_ = 0;
}

}  // namespace vmp
