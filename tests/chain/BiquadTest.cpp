/*
 * Checks designBiquad and biquadResponseDb at response points that follow exactly from the
 * formulas, and which filter types the gain shapes. It also checks that unknown types give an
 * identity section and how design frequency and Q are clamped. Finally it checks that a Biquad
 * running designed coefficients on a sine measures the gain the response function predicts.
 */
#include "chain/Biquad.h"

#include <gtest/gtest.h>

#include <cmath>

#include "chain/ChainParams.h"
#include "tests/chain/SineMeasure.h"

namespace vmp {
namespace {

constexpr double kRate = 48000.0;

int typeOf(EqBandType type) {
    return static_cast<int>(type);
}

// One design, the frequency at which it is evaluated, and the response expected there.
struct ResponseCase {
    EqBandType type;
    double freq, q, gainDb;
    double atFrequency;
    double expectedDb;
};

// Reference points of the cookbook responses: a bell and the band-pass peak at
// their centre, shelves at DC and Nyquist, second-order high- and low-pass
// at their corner (20·log10 Q).
TEST(Biquad, DesignsTheCookbookResponses) {
    // Expected corner values: 20·log10(0.7071) ≈ -3.01 dB for the high-pass and 20·log10(2) ≈ 6.02
    // dB for the low-pass. Each shelf gives its full gain at one end of the band and 0 dB at the
    // other.
    const ResponseCase cases[] = {
        {EqBandType::Bell, 1000, 1.2, 6.0, 1000, 6.0},
        {EqBandType::Bell, 3000, 0.7, -9.0, 3000, -9.0},
        {EqBandType::LowShelf, 100, 0.7, 5.0, 0.0, 5.0},
        {EqBandType::LowShelf, 100, 0.7, 5.0, kRate / 2, 0.0},
        {EqBandType::HighShelf, 12000, 0.7, -4.0, kRate / 2, -4.0},
        {EqBandType::HighShelf, 12000, 0.7, -4.0, 0.0, 0.0},
        {EqBandType::HighPass, 200, 0.7071, 0.0, 200, 20.0 * std::log10(0.7071)},
        {EqBandType::LowPass, 5000, 2.0, 0.0, 5000, 20.0 * std::log10(2.0)},
        {EqBandType::BandPass, 2000, 3.0, 0.0, 2000, 0.0},
    };
    for (const ResponseCase& c : cases) {
        const BiquadCoefficients coefficients = designBiquad(typeOf(c.type), kRate, c.freq, c.q, c.gainDb);
        // The tolerance is 1e-6 dB because these points follow exactly from the design formulas.
        EXPECT_NEAR(biquadResponseDb(coefficients, c.atFrequency, kRate), c.expectedDb, 1e-6)
            << "type " << typeOf(c.type) << " at " << c.atFrequency << " Hz";
    }
}

TEST(Biquad, NotchRejectsItsCentreAndPassesElsewhere) {
    const auto notch = designBiquad(typeOf(EqBandType::Notch), kRate, 50, 12.0, 0.0);
    EXPECT_LT(biquadResponseDb(notch, 50, kRate), -150.0);
    // The -3 dB edges lie geometrically around the centre, 50/12 Hz apart.
    const double upperEdge = 50.0 * (std::sqrt(1.0 + 1.0 / (4.0 * 144.0)) + 1.0 / 24.0);
    // With Q 12 the upper edge comes to about 52.13 Hz. At 1000 Hz the notch is far enough away to
    // be flat within 0.01 dB.
    EXPECT_NEAR(biquadResponseDb(notch, upperEdge, kRate), -3.01, 0.01);
    EXPECT_NEAR(biquadResponseDb(notch, 1000, kRate), 0.0, 0.01);
}

TEST(Biquad, GainOnlyShapesBellAndShelves) {
    for (EqBandType type :
         {EqBandType::HighPass, EqBandType::LowPass, EqBandType::BandPass, EqBandType::Notch}) {
        // These types take no gain, so their 0 dB and 12 dB designs must share coefficients.
        const auto flat = designBiquad(typeOf(type), kRate, 700, 1.0, 0.0);
        const auto boosted = designBiquad(typeOf(type), kRate, 700, 1.0, 12.0);
        EXPECT_EQ(flat.b0, boosted.b0);
        EXPECT_EQ(flat.a1, boosted.a1);
        EXPECT_EQ(flat.a2, boosted.a2);
    }
    const auto bellFlat = designBiquad(typeOf(EqBandType::Bell), kRate, 700, 1.0, 0.0);
    // A bell at 0 dB leaves its centre unchanged.
    EXPECT_NEAR(biquadResponseDb(bellFlat, 700, kRate), 0.0, 1e-12);
}

TEST(Biquad, UnknownTypesPassThrough) {
    // The values -1, 7 and 99 fall outside the known types, and each gives the identity section:
    // b0 = 1 and every other coefficient 0.
    for (int type : {-1, 7, 99}) {
        const auto c = designBiquad(type, kRate, 1000, 1.0, 6.0);
        EXPECT_EQ(c.b0, 1.0);
        EXPECT_EQ(c.b1, 0.0);
        EXPECT_EQ(c.b2, 0.0);
        EXPECT_EQ(c.a1, 0.0);
        EXPECT_EQ(c.a2, 0.0);
    }
}

struct ClampCase {
    double freq, rate, designed;
};

TEST(Biquad, ClampsDesignFrequencies) {
    // The design frequency is capped at 0.49 of the rate and raised to at least 5 Hz. Examples:
    // 0.49 × 32000 = 15680, and 1 Hz becomes 5 Hz. At rate 8 the cap 0.49 × 8 = 3.92 wins over the
    // floor.
    const ClampCase cases[] = {{20000, 32000, 15680}, {1, 48000, 5}, {100, 8, 3.92}};
    for (const ClampCase& c : cases) {
        const auto clamped = designBiquad(typeOf(EqBandType::Bell), c.rate, c.freq, 1.0, 3.0);
        const auto direct = designBiquad(typeOf(EqBandType::Bell), c.rate, c.designed, 1.0, 3.0);
        // Comparing b1 and a2 is enough to show that both designs used the same frequency.
        EXPECT_DOUBLE_EQ(clamped.b1, direct.b1) << c.freq << " Hz at " << c.rate;
        EXPECT_DOUBLE_EQ(clamped.a2, direct.a2) << c.freq << " Hz at " << c.rate;
    }
    // Q has a floor of 0.05.
    const auto tiny = designBiquad(typeOf(EqBandType::Bell), kRate, 1000, 0.001, 3.0);
    const auto floor = designBiquad(typeOf(EqBandType::Bell), kRate, 1000, 0.05, 3.0);
    EXPECT_DOUBLE_EQ(tiny.a2, floor.a2);
}

TEST(Biquad, ProcessedSineFollowsTheDesignedResponse) {
    Biquad section;
    const auto c = designBiquad(typeOf(EqBandType::Bell), kRate, 2500, 1.5, 8.0);
    section.setCoefficients(c);
    for (double f : {300.0, 2500.0, 4000.0}) {
        // State is cleared for each tone so the tail of the previous frequency does not enter the
        // measurement. The 0.02 dB margin allows for measuring error.
        section.clearState();
        EXPECT_NEAR(test::measuredGainDb([&](float x) { return section.process(x); }, f, kRate),
                    biquadResponseDb(c, f, kRate), 0.02)
            << f << " Hz";
    }
}

}  // namespace
}  // namespace vmp
