/*
 * Tests the voice enhancer sample by sample. Each test starts from the all-neutral parameters and
 * changes only the control under test. It then either compares the coefficients the enhancer
 * designed against designBiquad, or runs sines and mixed signals through process and measures the
 * output. The behaviour covered is four tone filters run as bass, warmth, presence, air; an
 * exciter fed by a high-pass side filter; tube and tape saturation followed by a DC blocker; exact
 * bypass when neutral or off; and reset.
 */
#include "chain/Enhancer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <vector>

namespace vmp {
namespace {

// Default sample rate, so 48000 samples are one second and window lengths below read directly as
// fractions of a second.
constexpr double kRate = 48000.0;

using DbField = float ChainParams::Enhancer::*;

// Switched on, but every effect at its neutral setting.
ChainParams::Enhancer neutral() {
    // Default-constructed, then every effect is zeroed explicitly so the result does not depend on
    // what the defaults hold.
    ChainParams::Enhancer p;
    p.enabled = true;
    p.presenceDb = p.warmthDb = p.bassDb = p.airDb = 0.0f;
    p.exciter = p.saturation = 0.0f;
    p.satType = 0;
    return p;
}

// Configures before preparing, the order most tests use; the rate defaults to kRate, and the tests
// that check rate-dependent design pass another one.
Enhancer prepared(const ChainParams::Enhancer& p, double rate = kRate) {
    Enhancer enhancer;
    enhancer.configure(p);
    enhancer.prepare(rate);
    return enhancer;
}

// Sample n is amplitude·sin(2π·freq·n/rate); for example 4000 Hz at 48000 Hz repeats every 12
// samples.
std::vector<float> sine(double freq, double amplitude, int count, double rate = kRate) {
    std::vector<float> x(count);
    for (int n = 0; n < count; ++n)
        x[n] = static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * freq * n / rate));
    return x;
}

// Feeds the samples one at a time through the same enhancer, so filter state carries over from
// each sample to the next.
std::vector<float> run(Enhancer& enhancer, const std::vector<float>& x) {
    std::vector<float> y(x.size());
    for (size_t n = 0; n < x.size(); ++n) y[n] = enhancer.process(x[n]);
    return y;
}

// Amplitude of one frequency over samples [begin, end); the window should hold whole cycles.
double amplitudeAt(const std::vector<float>& y, int begin, int end, double freq, double rate = kRate) {
    // A single-bin DFT: for a sine of amplitude A over whole cycles the sum has magnitude A·N/2,
    // so 2·|sum|/N returns A; for example A = 0.1 over N = 24000 gives |sum| = 1200 and 0.1 back.
    std::complex<double> sum = 0.0;
    for (int n = begin; n < end; ++n)
        sum += static_cast<double>(y[n]) * std::polar(1.0, -2.0 * std::numbers::pi * freq * n / rate);
    return 2.0 * std::abs(sum) / (end - begin);
}

// One tone control: the parameter field it reads, the filter it drives, and the fixed type,
// frequency and Q that filter must be designed with.
struct ToneCase {
    std::string name;
    // Pointer to a float member of the enhancer parameters, so one loop can set any of the four
    // gain controls.
    DbField field;
    Enhancer::ToneFilter filter;
    EqBandType type;
    double freq;
    double q;
    float setDb;
    double appliedDb;  // after the ±12 dB clamp
    double dbAtFreq;   // a bell reaches its gain at the centre, a shelf half of it at the corner
};

// The last two rows ask for more than ±12 dB: 20 is applied as 12, and -30 as -12, which a low
// shelf shows as -6 at its corner.
const std::vector<ToneCase> kToneCases = {
    {"presence", &ChainParams::Enhancer::presenceDb, Enhancer::Presence, EqBandType::Bell, 4000.0, 0.9, 6.0f,
     6.0, 6.0},
    {"warmth", &ChainParams::Enhancer::warmthDb, Enhancer::Warmth, EqBandType::Bell, 220.0, 0.8, -9.0f, -9.0,
     -9.0},
    {"bass", &ChainParams::Enhancer::bassDb, Enhancer::Bass, EqBandType::LowShelf, 110.0, 0.7, 8.0f, 8.0,
     4.0},
    {"air", &ChainParams::Enhancer::airDb, Enhancer::Air, EqBandType::HighShelf, 11000.0, 0.7, -6.0f, -6.0,
     -3.0},
    {"presenceClamped", &ChainParams::Enhancer::presenceDb, Enhancer::Presence, EqBandType::Bell, 4000.0, 0.9,
     20.0f, 12.0, 12.0},
    {"bassClamped", &ChainParams::Enhancer::bassDb, Enhancer::Bass, EqBandType::LowShelf, 110.0, 0.7, -30.0f,
     -12.0, -6.0},
};

// Designs at 44100 rather than kRate, so a filter that ignored the rate passed to prepare would
// not match.
TEST(Enhancer, ToneFiltersUseTheirFixedDesigns) {
    for (const ToneCase& c : kToneCases) {
        SCOPED_TRACE(c.name);
        ChainParams::Enhancer p = neutral();
        // Sets only this case's control; the other three tone gains stay at 0 dB.
        p.*c.field = c.setDb;
        const Enhancer enhancer = prepared(p, 44100.0);
        const BiquadCoefficients expected =
            designBiquad(static_cast<int>(c.type), 44100.0, c.freq, c.q, c.appliedDb);
        const BiquadCoefficients& actual = enhancer.toneFilter(c.filter).coefficients();
        EXPECT_DOUBLE_EQ(actual.b0, expected.b0);
        EXPECT_DOUBLE_EQ(actual.b1, expected.b1);
        EXPECT_DOUBLE_EQ(actual.b2, expected.b2);
        EXPECT_DOUBLE_EQ(actual.a1, expected.a1);
        EXPECT_DOUBLE_EQ(actual.a2, expected.a2);
    }
}

// Measures the real gain instead of the coefficients, so this also catches a filter that is
// designed right but not run.
TEST(Enhancer, ToneFilterGainAtItsFrequency) {
    for (const ToneCase& c : kToneCases) {
        SCOPED_TRACE(c.name);
        ChainParams::Enhancer p = neutral();
        p.*c.field = c.setDb;
        Enhancer enhancer = prepared(p);
        // One second of settling, then half a second: whole cycles of every test frequency.
        const std::vector<float> x = sine(c.freq, 0.1, 72000);
        const std::vector<float> y = run(enhancer, x);
        // Output over input amplitude at the same bin cancels the window scaling; for example a
        // 4000 Hz bell set to 6 dB must read 6 ± 0.05 dB.
        const double gainDb =
            20.0 * std::log10(amplitudeAt(y, 48000, 72000, c.freq) / amplitudeAt(x, 48000, 72000, c.freq));
        EXPECT_NEAR(gainDb, c.dbAtFreq, 0.05);
    }
}

// Both cases must give bit-identical output: "neutral" has every effect at zero, "off" has strong
// settings but enabled false.
TEST(Enhancer, PassesInputUnchangedWhenNeutralOrOff) {
    ChainParams::Enhancer strong = neutral();
    strong.enabled = false;
    // Strong gains, exciter and saturation while disabled show that switching off ignores every
    // setting.
    strong.presenceDb = strong.warmthDb = strong.bassDb = strong.airDb = 9.0f;
    strong.exciter = strong.saturation = 1.0f;
    const struct {
        std::string name;
        ChainParams::Enhancer params;
    } cases[] = {{"neutral", neutral()}, {"off", strong}};

    std::vector<float> x(4000);
    for (int n = 0; n < static_cast<int>(x.size()); ++n)  // a DC offset would show if the DC blocker ran
        x[n] = static_cast<float>(0.2 + 0.5 * std::sin(0.05 * n) + 0.2 * std::sin(2.1 * n));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Enhancer enhancer = prepared(c.params);
        const std::vector<float> y = run(enhancer, x);
        for (size_t n = 0; n < x.size(); ++n) ASSERT_EQ(y[n], x[n]) << n;
    }
}

// Reproduces the enhancer with four separate biquads and expects an exact match, which fixes both
// the stage order and that the exciter and saturation add nothing at zero.
TEST(Enhancer, ToneFiltersRunInOrderAndKeepStateWhenRedesigned) {
    ChainParams::Enhancer p = neutral();
    p.presenceDb = 3.0f;
    p.warmthDb = -4.0f;
    p.bassDb = 5.0f;
    p.airDb = 2.0f;
    Enhancer enhancer = prepared(p);

    // Builds a reference section with the same fixed designs as ToneCase, at kRate.
    auto design = [](EqBandType type, double freq, double q, double gainDb) {
        Biquad b;
        b.setCoefficients(designBiquad(static_cast<int>(type), kRate, freq, q, gainDb));
        return b;
    };
    Biquad bass = design(EqBandType::LowShelf, 110.0, 0.7, 5.0);
    Biquad warmth = design(EqBandType::Bell, 220.0, 0.8, -4.0);
    Biquad presence = design(EqBandType::Bell, 4000.0, 0.9, 3.0);
    Biquad air = design(EqBandType::HighShelf, 11000.0, 0.7, 2.0);

    for (int n = 0; n < 3000; ++n) {
        // Halfway through, only presence is redesigned; the reference keeps its history through
        // setCoefficients, so the exact match shows the enhancer does not clear filter state on
        // configure.
        if (n == 1500) {
            p.presenceDb = -7.0f;
            enhancer.configure(p);
            presence.setCoefficients(
                designBiquad(static_cast<int>(EqBandType::Bell), kRate, 4000.0, 0.9, -7.0));
        }
        const float x = static_cast<float>(0.4 * std::sin(0.021 * n) + 0.3 * std::sin(0.9 * n));
        // Order: bass, then warmth, then presence, then air.
        const float expected = air.process(presence.process(warmth.process(bass.process(x))));
        ASSERT_EQ(enhancer.process(x), expected) << n;
    }
}

// The side filter is a Q 0.7071 high-pass at 3000 Hz; at 4000 Hz the Nyquist limit is 2000, and
// the expected corner 1960 is 0.49 of that rate.
TEST(Enhancer, ExciterSideFilterIsAButterworthHighPass) {
    const struct {
        double rate;
        double corner;
    } cases[] = {{48000.0, 3000.0}, {44100.0, 3000.0}, {4000.0, 1960.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        // Neutral parameters, exciter at zero, yet the side filter is still designed.
        const Enhancer enhancer = prepared(neutral(), c.rate);
        const BiquadCoefficients expected =
            designBiquad(static_cast<int>(EqBandType::HighPass), c.rate, c.corner, 0.7071, 0.0);
        const BiquadCoefficients& actual = enhancer.exciterFilter().coefficients();
        EXPECT_DOUBLE_EQ(actual.b0, expected.b0);
        EXPECT_DOUBLE_EQ(actual.a1, expected.a1);
        EXPECT_DOUBLE_EQ(actual.a2, expected.a2);
    }
}

// 300 and 500 Hz lie well below the 3000 Hz side-filter corner, 5000 and 7000 above it; only the
// latter may create a third harmonic.
TEST(Enhancer, ExciterAddsHarmonicsOnlyFromTheHighBand) {
    const struct {
        double freq;
        bool excited;
    } cases[] = {{300.0, false}, {500.0, false}, {5000.0, true}, {7000.0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.freq);
        ChainParams::Enhancer p = neutral();
        p.exciter = 1.0f;
        Enhancer enhancer = prepared(p);
        const std::vector<float> x = sine(c.freq, 0.5, 9600);
        const std::vector<float> y = run(enhancer, x);
        // The second half of 9600 samples is 0.1 s, whole cycles of every 3·freq; 3·7000 = 21000
        // Hz still lies below the 24000 Hz Nyquist limit.
        const double third = amplitudeAt(y, 4800, 9600, 3.0 * c.freq);
        if (c.excited)
            EXPECT_GT(third, 0.005);
        else
            EXPECT_LT(third, 1e-4);
    }
}

// The limit is 0.15 times the amount with the amount held in [0, 1]: 0.5 gives 0.075, 4 acts as 1
// and gives 0.15, -1 acts as 0 and allows no change.
TEST(Enhancer, ExciterAddsAtMostItsAmount) {
    const struct {
        float amount;
        float limit;
    } cases[] = {{0.5f, 0.075f}, {1.0f, 0.15f}, {4.0f, 0.15f}, {-1.0f, 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.amount);
        ChainParams::Enhancer p = neutral();
        p.exciter = c.amount;
        Enhancer enhancer = prepared(p);
        // A loud high band drives tanh into saturation, so the largest addition reaches the limit.
        const std::vector<float> x = sine(9000.0, 1.0, 4800);
        const std::vector<float> y = run(enhancer, x);
        float largest = 0.0f;
        // With all tone gains at zero and no saturation, y − x is the exciter's addition alone.
        for (size_t n = 0; n < x.size(); ++n) largest = std::max(largest, std::fabs(y[n] - x[n]));
        EXPECT_LE(largest, c.limit + 1e-6f);
        // Lower bound of 95% of the limit shows the limit is reached, not just respected; with
        // limit 0 only the upper bound matters.
        EXPECT_GE(largest, 0.95f * c.limit);
    }
}

// Both enhancers see the same input; one starts off and is switched on at sample 123, after which
// its output must equal the always-on one exactly, which needs its side filter to have tracked the
// input while off.
TEST(Enhancer, ExciterSideFilterRunsWhileOff) {
    ChainParams::Enhancer p = neutral();
    p.exciter = 1.0f;
    Enhancer alwaysOn = prepared(p);
    p.enabled = false;
    Enhancer switchedOn = prepared(p);
    const std::vector<float> x = sine(6000.0, 0.6, 400);
    for (size_t n = 0; n < x.size(); ++n) {
        if (n == 123) {
            p.enabled = true;
            switchedOn.configure(p);
        }
        const float expected = alwaysOn.process(x[n]);
        const float actual = switchedOn.process(x[n]);
        // Output before the switch is not compared, only the state carried into it.
        if (n >= 123) {
            ASSERT_EQ(actual, expected) << n;
        }
    }
}

TEST(Enhancer, SaturationCurveOnTheFirstSample) {
    // After prepare the DC blocker holds zeros, so its first output is its input.
    const struct {
        std::string name;
        int type;
        float amount;
        float x;
        float expected;
    } cases[] = {
        {"tapeFull", 1, 1.0f, 0.5f, 0.348661f},
        {"tapeFullNegative", 1, 1.0f, -0.5f, -0.348661f},
        {"tapeAmountClamped", 1, 2.0f, 0.5f, 0.348661f},
        {"tubeFull", 0, 1.0f, 0.5f, 0.334118f},
        {"tubeFullNegative", 0, 1.0f, -0.5f, -0.363086f},
        {"tubeHalf", 0, 0.5f, 0.3f, 0.281336f},
        {"tubeSilence", 0, 1.0f, 0.0f, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChainParams::Enhancer p = neutral();
        p.saturation = c.amount;
        p.satType = c.type;
        Enhancer enhancer = prepared(p);
        // The first sample sees empty filter history, so the result is the saturation curve alone.
        EXPECT_NEAR(enhancer.process(c.x), c.expected, 1e-5f);
    }
}

// A 1000 Hz sine read at 2000 and 3000 Hz over the second half, 0.25 s, which is whole cycles of
// both.
TEST(Enhancer, TubeAddsEvenHarmonicsAndTapeOnlyOdd) {
    const struct {
        std::string name;
        int type;
        bool evenHarmonics;
    } cases[] = {{"tube", 0, true}, {"tape", 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChainParams::Enhancer p = neutral();
        p.saturation = 1.0f;
        p.satType = c.type;
        Enhancer enhancer = prepared(p);
        const std::vector<float> y = run(enhancer, sine(1000.0, 0.5, 24000));
        const double second = amplitudeAt(y, 12000, 24000, 2000.0);
        const double third = amplitudeAt(y, 12000, 24000, 3000.0);
        // Both curves must add a third harmonic; only tube's asymmetry adds a second.
        EXPECT_GT(third, 0.005);
        if (c.evenHarmonics)
            EXPECT_GT(second, 0.005);
        else
            EXPECT_LT(second, 1e-4);
    }
}

// A constant 0.1 through saturation at 0.5 meets an empty DC blocker, so it first passes unchanged
// and then decays geometrically.
TEST(Enhancer, DcBlockerDecaysAConstantWithATenHertzCorner) {
    ChainParams::Enhancer p = neutral();
    p.saturation = 0.5f;
    Enhancer enhancer = prepared(p);
    const double first = enhancer.process(0.1f);
    EXPECT_NEAR(first, 0.0986248, 1e-6);  // the saturated constant passes at first
    // r = 1 − 2π·10/48000 ≈ 0.99869; after 480 samples (10 ms) about 0.53 of the first value
    // remains, after 4800 about 0.0019.
    const double r = 1.0 - 2.0 * std::numbers::pi * 10.0 / kRate;
    // y[n] is n samples after the first output; y[0] is unused.
    std::vector<double> y(24001);
    for (int n = 1; n <= 24000; ++n) y[n] = enhancer.process(0.1f);
    for (int n : {480, 4800}) {
        // The tolerance is relative: 0.1% of the expected value at each checkpoint.
        const double expected = first * std::pow(r, n);
        EXPECT_NEAR(y[n], expected, 1e-3 * expected) << n;
    }
    // After 0.5 s, 24000 samples, the decay has shrunk the first value far below 1e-6.
    EXPECT_LT(std::fabs(y[24000]), 1e-6);
}

// Every stage active with all inputs nonzero: 150 Hz for the low tone filters, 6500 Hz above the
// exciter corner, and a 0.1 offset for the DC blocker.
TEST(Enhancer, ResetClearsEveryState) {
    ChainParams::Enhancer p = neutral();
    p.presenceDb = 4.0f;
    p.warmthDb = 2.0f;
    p.bassDb = -3.0f;
    p.airDb = 5.0f;
    p.exciter = 0.7f;
    p.saturation = 0.6f;
    Enhancer enhancer = prepared(p);
    std::vector<float> x = sine(150.0, 0.4, 2000);
    const std::vector<float> hf = sine(6500.0, 0.3, 2000);
    for (size_t n = 0; n < x.size(); ++n) x[n] += hf[n] + 0.1f;

    const std::vector<float> fresh = run(enhancer, x);
    enhancer.reset();
    // After reset the same input must give the same output bit for bit, which fails if any stage
    // keeps history.
    const std::vector<float> again = run(enhancer, x);
    for (size_t n = 0; n < x.size(); ++n) ASSERT_EQ(again[n], fresh[n]) << n;
}

}  // namespace
}  // namespace vmp
