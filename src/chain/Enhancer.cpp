/*
 * Sets up the enhancer's filters. prepare fixes the sample rate, the DC blocker's pole and the
 * fixed high-pass that feeds the exciter, then forces a redesign of all four tone filters and
 * clears their state. Later configure calls redesign the tone filters only when one of their four
 * gains changed.
 */
#include "chain/Enhancer.h"

#include <numbers>

namespace vmp {
namespace {

constexpr double kExciterCornerHz = 3000.0;
constexpr double kExciterAlphaDivisor = 1.4142;  // 2·Q of a Butterworth section
constexpr double kDcCornerHz = 10.0;

struct ToneDesign {
    EqBandType type;
    double freq;
    double q;
};

// Indexed by Enhancer::ToneFilter.
constexpr ToneDesign kToneDesigns[Enhancer::kToneFilterCount] = {
    {EqBandType::Bell, 4000.0, 0.9},
    {EqBandType::Bell, 220.0, 0.8},
    {EqBandType::LowShelf, 110.0, 0.7},
    {EqBandType::HighShelf, 11000.0, 0.7},
};

BiquadCoefficients toneCoefficients(Enhancer::ToneFilter which, double sampleRate, float gainDb) noexcept {
    const ToneDesign& d = kToneDesigns[which];
    // Gains are limited to ±12 dB whatever the parameters hold, so 15 dB is designed as 12 dB.
    const double gain = std::clamp(static_cast<double>(gainDb), -12.0, 12.0);
    return designBiquad(static_cast<int>(d.type), sampleRate, d.freq, d.q, gain);
}

}  // namespace

void Enhancer::prepare(double sampleRate) noexcept {
    sampleRate_ = sampleRate;
    // One-pole DC blocker pole: at 48 kHz it is 1 − 2π·10/48000 ≈ 0.99869, which puts the corner
    // near 10 Hz.
    dcR_ = static_cast<float>(1.0 - 2.0 * std::numbers::pi * kDcCornerHz / sampleRate);
    // The corner stays below 0.49 of the rate, so at 4 kHz it drops from 3000 Hz to 1960 Hz.
    exciterFilter_.setCoefficients(designBiquad(static_cast<int>(EqBandType::HighPass), sampleRate,
                                                std::min(kExciterCornerHz, 0.49 * sampleRate),
                                                kExciterAlphaDivisor / 2.0, 0.0));
    // Forced, because the sample rate may have changed even when no gain did.
    configure(p_, true);
    reset();
}

void Enhancer::configure(const ChainParams::Enhancer& p) noexcept {
    configure(p, false);
}

void Enhancer::configure(const ChainParams::Enhancer& p, bool forceRedesign) noexcept {
    // Only the tone gains need new coefficients; enabled, exciter and saturation are read directly
    // in process.
    const bool changed = p.presenceDb != p_.presenceDb || p.warmthDb != p_.warmthDb ||
                         p.bassDb != p_.bassDb || p.airDb != p_.airDb;
    p_ = p;
    if (!forceRedesign && !changed) return;
    // New coefficients keep the running state, so a gain change does not click.
    tone_[Presence].setCoefficients(toneCoefficients(Presence, sampleRate_, p_.presenceDb));
    tone_[Warmth].setCoefficients(toneCoefficients(Warmth, sampleRate_, p_.warmthDb));
    tone_[Bass].setCoefficients(toneCoefficients(Bass, sampleRate_, p_.bassDb));
    tone_[Air].setCoefficients(toneCoefficients(Air, sampleRate_, p_.airDb));
}

void Enhancer::reset() noexcept {
    for (Biquad& filter : tone_) filter.clearState();
    exciterFilter_.clearState();
    dcPrevInput_ = 0.0f;
    dcPrevOutput_ = 0.0f;
}

}  // namespace vmp
