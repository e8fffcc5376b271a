/*
 * Designs the high-pass sections. configure redesigns only when enabled, corner or slope changed.
 * redesign writes a single section for slopes below 2, otherwise two cascaded sections with the
 * per-section Butterworth Q values.
 */
#include "chain/HighPassFilter.h"

namespace vmp {
namespace {

// Section α divisors (2·Q) of the second- and fourth-order Butterworth responses.
constexpr double kSecondOrderDivisor = 1.4142;
constexpr double kFourthOrderDivisors[2] = {1.0824, 2.6132};

BiquadCoefficients highPassSection(double sampleRate, float freq, double alphaDivisor) noexcept {
    // designBiquad takes a Q, so the 2·Q divisor is halved: 1.4142 gives Q ≈ 0.707.
    return designBiquad(static_cast<int>(EqBandType::HighPass), sampleRate, freq, alphaDivisor / 2.0, 0.0);
}

}  // namespace

void HighPassFilter::prepare(double sampleRate) noexcept {
    sampleRate_ = sampleRate;
    redesign();
}

void HighPassFilter::configure(const ChainParams::HighPass& p) noexcept {
    const bool changed = p.enabled != p_.enabled || p.freq != p_.freq || p.slope != p_.slope;
    p_ = p;
    if (changed) redesign();
}

void HighPassFilter::redesign() noexcept {
    // Below slope 2 the second section keeps its old coefficients, which is fine because process
    // only runs it at slope 2.
    if (p_.slope < 2) {
        sections_[0].setCoefficients(highPassSection(sampleRate_, p_.freq, kSecondOrderDivisor));
        return;
    }
    for (int i = 0; i < 2; ++i)
        sections_[i].setCoefficients(highPassSection(sampleRate_, p_.freq, kFourthOrderDivisors[i]));
}

void HighPassFilter::reset() noexcept {
    for (Biquad& section : sections_) section.clearState();
}

}  // namespace vmp
