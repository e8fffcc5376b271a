/*
 * Designs the hum notches, redesigning only when a hum parameter changes and placing one notch per
 * multiple of the base frequency.
 */
#include "chain/HumFilter.h"

#include <algorithm>

namespace vmp {

void HumFilter::prepare(double sampleRate) noexcept {
    sampleRate_ = sampleRate;
    redesign();
}

void HumFilter::configure(const ChainParams::Hum& p) noexcept {
    const bool changed = p.enabled != p_.enabled || p.baseFreq != p_.baseFreq || p.harmonics != p_.harmonics;
    p_ = p;
    if (changed) redesign();
}

void HumFilter::redesign() noexcept {
    const int count = std::clamp(p_.harmonics, 1, kMaxStages);
    activeStages_ = 0;
    for (int c = 1; c <= count; ++c) {
        const float freq = static_cast<float>(c) * p_.baseFreq;
        // Harmonics stop at 0.45 of the rate: at 48 kHz with a 5 kHz base, 5 to 20 kHz fit and 25
        // kHz ends the loop, giving 4 stages.
        if (freq >= 0.45 * sampleRate_) break;
        stages_[c - 1].setCoefficients(
            designBiquad(static_cast<int>(EqBandType::Notch), sampleRate_, freq, 12.0 * c, 0.0));
        activeStages_ = c;
    }
}

void HumFilter::reset() noexcept {
    for (Biquad& stage : stages_) stage.clearState();
}

}  // namespace vmp
