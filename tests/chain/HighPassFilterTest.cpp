/*
 * Tests the high-pass stage built from one or two biquad sections: slope 1 uses one Q 0.7071
 * section, slope 2 two sections with fixed Butterworth Qs. Coefficients are compared with
 * designBiquad, and running output is compared exactly with reference biquads. The tests also
 * check that redesigning keeps filter history and that turning the stage off passes samples
 * through unchanged.
 */
#include "chain/HighPassFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vmp {
namespace {

constexpr double kRate = 48000.0;
constexpr int kHighPass = static_cast<int>(EqBandType::HighPass);

ChainParams::HighPass highPass(float freq, int slope) {
    ChainParams::HighPass p;
    p.freq = freq;
    p.slope = slope;
    return p;
}

// Compares b0, a1 and a2 only, with the same rate and a gain of 0.
void expectSection(const Biquad& section, double freq, double q) {
    const BiquadCoefficients expected = designBiquad(kHighPass, kRate, freq, q, 0.0);
    EXPECT_DOUBLE_EQ(section.coefficients().b0, expected.b0);
    EXPECT_DOUBLE_EQ(section.coefficients().a1, expected.a1);
    EXPECT_DOUBLE_EQ(section.coefficients().a2, expected.a2);
}

TEST(HighPassFilter, UsesTheFixedButterworthSectionQs) {
    HighPassFilter filter;
    filter.configure(highPass(80.0f, 2));
    filter.prepare(kRate);
    // Slope 2 cascades Q 0.5412 and 1.3066, a fourth-order Butterworth pair.
    expectSection(filter.section(0), 80.0, 0.5412);
    expectSection(filter.section(1), 80.0, 1.3066);
    const double cornerDb = biquadResponseDb(filter.section(0).coefficients(), 80.0, kRate) +
                            biquadResponseDb(filter.section(1).coefficients(), 80.0, kRate);
    // The two section responses summed at 80 Hz must give the Butterworth -3.01 dB at the corner.
    EXPECT_NEAR(cornerDb, -3.01, 0.01);

    filter.configure(highPass(80.0f, 1));
    expectSection(filter.section(0), 80.0, 0.7071);
    expectSection(filter.section(1), 80.0, 1.3066);  // left as it was, no longer used
}

TEST(HighPassFilter, SlopeOneRunsOnlyTheFirstSection) {
    HighPassFilter filter;
    // Prepares before configuring here, the reverse of the other tests, and still matches the
    // reference.
    filter.prepare(kRate);
    filter.configure(highPass(150.0f, 1));
    Biquad reference;
    reference.setCoefficients(designBiquad(kHighPass, kRate, 150.0, 0.7071, 0.0));
    for (int n = 0; n < 2000; ++n) {
        const float x = static_cast<float>(std::sin(0.013 * n) + 0.3 * std::sin(0.4 * n));
        // Exact equality with one biquad shows the unused second section adds nothing.
        ASSERT_EQ(filter.process(x), reference.process(x)) << n;
    }
}

TEST(HighPassFilter, RedesignKeepsStateAndOffPassesThrough) {
    HighPassFilter filter;
    filter.prepare(kRate);
    filter.configure(highPass(80.0f, 1));
    Biquad reference;
    reference.setCoefficients(designBiquad(kHighPass, kRate, 80.0, 0.7071, 0.0));
    for (int n = 0; n < 500; ++n) ASSERT_EQ(filter.process(0.5f), reference.process(0.5f));

    // From 80 to 200 Hz mid-stream; the reference keeps its history, so exact equality shows the
    // filter does too.
    filter.configure(highPass(200.0f, 1));
    reference.setCoefficients(designBiquad(kHighPass, kRate, 200.0, 0.7071, 0.0));
    for (int n = 0; n < 500; ++n) ASSERT_EQ(filter.process(0.5f), reference.process(0.5f));

    ChainParams::HighPass off = highPass(200.0f, 1);
    off.enabled = false;
    filter.configure(off);
    // Disabled returns the input sample exactly.
    EXPECT_EQ(filter.process(0.123f), 0.123f);
}

}  // namespace
}  // namespace vmp
