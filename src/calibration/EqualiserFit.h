#pragma once

#include <array>

#include "calibration/Measurements.h"
#include "chain/ChainParams.h"

namespace vmp {

// Tunes the equaliser's bands towards a correction curve over the tone bands.
struct EqualiserFit {
    ToneProfile correction{};
    std::array<bool, kToneBandCount> bandMask{};  // tone bands the fit may use
    std::array<bool, kEqBandCount> notch{};       // bands left alone
    double bandwidthHz = 20000.0;
    double sampleRate = 48000.0;

    // The largest correction a tone band may take: nothing beyond the
    // bandwidth, no boost where the voice is near the noise or the top end.
    float limit(float value, int band, const ToneProfile& margin) const;
    // 40 passes over the non-notch bands, then every gain rounded to 0.1 dB.
    void fit(ChainParams::Eq& eq) const;
};

}  // namespace vmp
