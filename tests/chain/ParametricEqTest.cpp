/*
 * Tests for ParametricEq. eqResponseDb must equal the sum of biquadResponseDb over the enabled
 * bands, and it must be zero when the EQ is off. Processed sines must match that response. In
 * configure, only changing a band's enabled flag or type may clear its Biquad state, checked bit
 * for bit against a standalone Biquad.
 */
#include "chain/ParametricEq.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/chain/SineMeasure.h"

namespace vmp {
namespace {

constexpr double kRate = 48000.0;

// Default EQ with four bands given nonzero gain; the remaining bands keep their default settings.
ChainParams::Eq shapedEq() {
    ChainParams::Eq eq = defaultChainParams().eq;
    eq.band[0].gainDb = 4.0f;
    eq.band[3].gainDb = -6.0f;
    eq.band[7].gainDb = 3.0f;
    eq.band[9].gainDb = -5.0f;
    return eq;
}

TEST(ParametricEq, ResponseIsTheSumOfTheEnabledBands) {
    ChainParams::Eq eq = shapedEq();
    // With default settings the response is flat: 0 dB at 1234 Hz.
    EXPECT_NEAR(eqResponseDb(defaultChainParams().eq, 1234.0, kRate), 0.0, 1e-9);
    const double all = eqResponseDb(eq, 500.0, kRate);
    // Band 3 is taken as giving exactly its -6 dB at 500 Hz, and the bands left at defaults add
    // nothing.
    EXPECT_NEAR(all,
                -6.0 + biquadResponseDb(designEqBand(eq.band[0], kRate), 500.0, kRate) +
                    biquadResponseDb(designEqBand(eq.band[7], kRate), 500.0, kRate) +
                    biquadResponseDb(designEqBand(eq.band[9], kRate), 500.0, kRate),
                1e-9);
    eq.band[3].enabled = false;
    EXPECT_NEAR(eqResponseDb(eq, 500.0, kRate), all + 6.0, 1e-9);
    eq.enabled = false;
    // With the whole EQ disabled the response is exactly 0, not merely close to it.
    EXPECT_EQ(eqResponseDb(eq, 500.0, kRate), 0.0);
}

TEST(ParametricEq, ProcessedSineMatchesTheResponse) {
    ParametricEq filter;
    filter.configure(shapedEq());
    filter.prepare(kRate);
    for (double f : {80.0, 500.0, 5000.0, 15000.0}) {
        // Clears filter state so each frequency is measured from silence; the measured gain must
        // be within 0.02 dB of the response.
        filter.reset();
        EXPECT_NEAR(test::measuredGainDb([&](float x) { return filter.process(x); }, f, kRate),
                    eqResponseDb(shapedEq(), f, kRate), 0.02)
            << f << " Hz";
    }
}

// Moving a band keeps its state (no click); switching it or changing its shape
// starts it from silence.
TEST(ParametricEq, ClearsBandStateOnlyOnSwitchOrShapeChange) {
    ChainParams::Eq eq = shapedEq();
    for (int i = 0; i < kEqBandCount; ++i) eq.band[i].enabled = i == 3;
    ParametricEq filter;
    filter.configure(eq);
    filter.prepare(kRate);
    Biquad reference;
    reference.setCoefficients(designEqBand(eq.band[3], kRate));
    auto runBoth = [&] {
        for (int n = 0; n < 300; ++n) {
            const float x = static_cast<float>(std::sin(0.05 * n));
            // Bit-exact match: the EQ with only band 3 enabled must behave as that band's Biquad
            // alone.
            ASSERT_EQ(filter.process(x), reference.process(x));
        }
    };
    runBoth();

    eq.band[3].gainDb = 2.0f;
    eq.band[3].freq = 700.0f;
    eq.band[3].q = 3.0f;
    filter.configure(eq);
    // The reference keeps its state here, so the EQ must also keep its state when only gain,
    // frequency and Q change.
    reference.setCoefficients(designEqBand(eq.band[3], kRate));
    runBoth();

    eq.band[3].type = static_cast<int>(EqBandType::Notch);
    filter.configure(eq);
    reference.setCoefficients(designEqBand(eq.band[3], kRate));
    // A type change must clear state, so the reference is cleared as well.
    reference.clearState();
    runBoth();

    eq.band[3].enabled = false;
    filter.configure(eq);
    // With its only band disabled the EQ returns the input unchanged.
    EXPECT_EQ(filter.process(0.3f), 0.3f);
    eq.band[3].enabled = true;
    filter.configure(eq);
    reference.clearState();
    runBoth();
}

}  // namespace
}  // namespace vmp
