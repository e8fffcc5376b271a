#include "chain/ParametricEq.h"

namespace vmp {

BiquadCoefficients designEqBand(const EqBand& band, double sampleRate) noexcept {
    return designBiquad(band.type, sampleRate, band.freq, band.q, band.gainDb);
}

void ParametricEq::prepare(double sampleRate) noexcept {
    sampleRate_ = sampleRate;
    configureBands(p_, true);
}

void ParametricEq::configure(const ChainParams::Eq& p) noexcept {
    configureBands(p, false);
}

void ParametricEq::configureBands(const ChainParams::Eq& p, bool force) noexcept {
    for (int i = 0; i < kEqBandCount; ++i) {
        const EqBand& next = p.band[i];
        const EqBand& previous = p_.band[i];
        if (!force && next == previous) continue;
        bands_[i].setCoefficients(designEqBand(next, sampleRate_));
        // A band switched on or to another shape starts from silence; a moved
        // frequency, gain or Q keeps its state so it does not click.
        if (next.enabled != previous.enabled || next.type != previous.type) bands_[i].clearState();
    }
    p_ = p;
}

void ParametricEq::reset() noexcept {
    for (Biquad& band : bands_) band.clearState();
}

double eqResponseDb(const ChainParams::Eq& eq, double frequency, double sampleRate) noexcept {
    if (!eq.enabled) return 0.0;
    double sum = 0.0;
    for (const EqBand& band : eq.band)
        if (band.enabled) sum += biquadResponseDb(designEqBand(band, sampleRate), frequency, sampleRate);
    return sum;
}

}  // namespace vmp
