/*
 * Tests the hum filter, a cascade of notches at multiples of a base frequency: the number of
 * stages, their designs against designBiquad, the measured removal of hum with the voice band left
 * untouched, each notch's width, and exact bypass when off.
 */
#include "chain/HumFilter.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/chain/SineMeasure.h"

namespace vmp {
namespace {

constexpr int kNotch = static_cast<int>(EqBandType::Notch);

ChainParams::Hum hum(float base, int harmonics) {
    ChainParams::Hum p;
    p.enabled = true;
    p.baseFreq = base;
    p.harmonics = harmonics;
    return p;
}

// Sample rate, base frequency and harmonics requested, and the number of notches expected.
struct StageCase {
    double rate;
    float base;
    int harmonics;
    int expectedStages;
};

// Notch c sits at c·base with Q 12·c; design stops at 0.45 of the rate.
TEST(HumFilter, BuildsNotchesAtTheHarmonicsBelowTheLimit) {
    const StageCase cases[] = {
        {48000, 60.0f, 6, 6}, {48000, 50.0f, 4, 4}, {400, 50.0f, 6, 3},
        {48000, 50.0f, 0, 1}, {48000, 50.0f, 9, 6},
    };
    for (const StageCase& c : cases) {
        HumFilter filter;
        filter.configure(hum(c.base, c.harmonics));
        filter.prepare(c.rate);
        ASSERT_EQ(filter.activeStages(), c.expectedStages) << c.rate << " Hz, " << c.harmonics;
        for (int stage = 0; stage < c.expectedStages; ++stage) {
            const int harmonic = stage + 1;
            const BiquadCoefficients expected =
                designBiquad(kNotch, c.rate, static_cast<double>(c.base) * harmonic, 12.0 * harmonic, 0.0);
            EXPECT_DOUBLE_EQ(filter.stage(stage).coefficients().b1, expected.b1);
            EXPECT_DOUBLE_EQ(filter.stage(stage).coefficients().a2, expected.a2);
        }
    }
}

TEST(HumFilter, RemovesHumAndKeepsTheVoiceBand) {
    HumFilter filter;
    filter.configure(hum(50.0f, 4));
    filter.prepare(48000.0);
    // Lets the measuring helper drive this filter one sample at a time.
    auto run = [&](float x) { return filter.process(x); };
    // 50 and 150 Hz sit on notch centres; 1000 Hz lies between notches and must pass within 0.05
    // dB.
    EXPECT_LT(test::measuredGainDb(run, 50.0, 48000.0), -40.0);
    EXPECT_LT(test::measuredGainDb(run, 150.0, 48000.0), -40.0);
    EXPECT_NEAR(test::measuredGainDb(run, 1000.0, 48000.0), 0.0, 0.05);
    // Every notch is base/12 wide at -3 dB: Q grows with the harmonic.
    for (int harmonic : {2, 4}) {
        const double centre = 50.0 * harmonic, q = 12.0 * harmonic;
        // Upper -3 dB edge of a notch at centre f with quality q: f·(sqrt(1 + 1/(4q²)) + 1/(2q));
        // the two edges are f/q apart.
        const double upperEdge = centre * (std::sqrt(1.0 + 1.0 / (4.0 * q * q)) + 1.0 / (2.0 * q));
        // Width f/q = 50·h/(12·h) = 50/12 ≈ 4.17 Hz for every harmonic h, so the lower edge
        // follows from the upper.
        const double lowerEdge = upperEdge - 50.0 / 12.0;
        EXPECT_NEAR(biquadResponseDb(filter.stage(harmonic - 1).coefficients(), upperEdge, 48000.0), -3.01,
                    0.01);
        EXPECT_NEAR(biquadResponseDb(filter.stage(harmonic - 1).coefficients(), lowerEdge, 48000.0), -3.01,
                    0.01);
    }
}

TEST(HumFilter, OffPassesThrough) {
    HumFilter filter;
    ChainParams::Hum p = hum(50.0f, 4);
    p.enabled = false;
    filter.configure(p);
    filter.prepare(48000.0);
    // Disabled returns the input sample exactly.
    EXPECT_EQ(filter.process(0.75f), 0.75f);
}

}  // namespace
}  // namespace vmp
