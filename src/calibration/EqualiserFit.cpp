/*
 * Clamps per-band corrections and fits the equaliser's gains to a correction curve by repeated
 * relaxation. Each pass moves every non-notch band by half the mean remaining error over the tone
 * bands it affects. The error is measured against the whole equaliser's current response, so bands
 * that overlap share the correction instead of each taking all of it.
 */
#include "calibration/EqualiserFit.h"

#include <algorithm>
#include <cmath>

#include "chain/ParametricEq.h"

namespace vmp {
namespace {

constexpr int kPasses = 40;

// Shelves count up to a factor 1.3 past their corner; other types within 0.42 octave. A bell at
// 1000 Hz covers about 747–1338 Hz.
bool relevant(const EqBand& band, double centre) {
    switch (static_cast<EqBandType>(band.type)) {
        case EqBandType::LowShelf:
            return centre <= 1.3 * band.freq;
        case EqBandType::HighShelf:
            return centre >= band.freq / 1.3;
        default:
            return std::fabs(std::log2(centre / band.freq)) <= 0.42;
    }
}

float roundToTenth(float gain) {
    return static_cast<float>(std::round(static_cast<double>(gain) * 10.0) / 10.0);
}

}  // namespace

// Example: a band at 8000 Hz may take +3 to −4 dB. A boost there becomes 0 if its margin is under
// 15 dB or 8000 Hz exceeds 80% of the bandwidth.
float EqualiserFit::limit(float value, int band, const ToneProfile& margin) const {
    const double centre = kToneBandCentres[band];
    if (bandwidthHz < centre) return 0.0f;
    float boost = centre > 6000.0 ? 3.0f : (centre < 180.0 ? 2.0f : 4.5f);
    if (value > 0.0f && (margin[band] < 15.0f || centre > 0.8 * bandwidthHz)) boost = 0.0f;
    const float cut = centre > 6000.0 ? -4.0f : -6.0f;
    return std::clamp(value, cut, boost);
}

void EqualiserFit::fit(ChainParams::Eq& eq) const {
    for (int pass = 0; pass < kPasses; ++pass) {
        for (int k = 0; k < kEqBandCount; ++k) {
            if (notch[k]) continue;
            EqBand& band = eq.band[k];
            double error = 0.0;
            int count = 0;
            for (int b = 0; b < kToneBandCount; ++b) {
                const double centre = kToneBandCentres[b];
                if (!bandMask[b] || !relevant(band, centre)) continue;
                error += correction[b] - eqResponseDb(eq, centre, sampleRate);
                ++count;
            }
            if (count == 0) continue;
            const float most = band.type == static_cast<int>(EqBandType::Bell) ? 6.0f : 5.0f;
            // Bands above 85% of the bandwidth may only cut.
            const float boost = band.freq > 0.85 * bandwidthHz ? 0.0f : most;
            band.gainDb = std::clamp(band.gainDb + 0.5f * static_cast<float>(error / count), -most, boost);
        }
    }
    for (EqBand& band : eq.band) band.gainDb = roundToTenth(band.gainDb);
}

}  // namespace vmp
