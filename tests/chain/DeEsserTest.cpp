/*
 * Tests the de-esser by feeding it sums of sine tones at 48 kHz, letting it settle for half a
 * second and then recording one 0.1 s window of input and output. `measure` drives `process`
 * sample by sample and keeps the deepest `reductionDb` seen. `Measured::gainDbAt` compares output
 * with input at a single frequency through a one-bin DFT, so each tone's gain is read on its own.
 * Every de-esser is configured before `prepare`, with the threshold fixed at −30 dB. The cases
 * cover how much is reduced and its limit, split-band against wideband mode, the off state,
 * switching on and reset.
 */
#include "chain/DeEsser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace vmp {
namespace {

constexpr double kRate = 48000.0;
// 24000 samples is 0.5 s at 48 kHz, long enough for the detector envelope to settle before the
// window is recorded.
constexpr int kSettle = 24000;
// 0.1 s: a whole number of periods of every test tone, so their bins do not leak into each other.
constexpr int kWindow = 4800;
// Far below every band used here, so it shows whether non-sibilant content is touched.
constexpr double kLow = 300.0;
// Equals the default band frequency in `group`, so most cases put the tone at the band centre.
constexpr double kSibilant = 6500.0;

struct Tone {
    double freq;
    float amplitudeDb;
};

// Peak amplitude is 10^(dB/20): a −20 dB tone has peak 0.1. The sum is formed in double and
// rounded to float by the callers.
double sample(const std::vector<Tone>& tones, int n) {
    double x = 0.0;
    for (const Tone& t : tones)
        x += std::pow(10.0, t.amplitudeDb / 20.0) * std::sin(2.0 * std::numbers::pi * t.freq * n / kRate);
    return x;
}

// Amplitude of one frequency over the window (a single DFT bin).
double amplitudeAt(const std::vector<float>& signal, double freq) {
    double re = 0.0, im = 0.0;
    for (int n = 0; n < static_cast<int>(signal.size()); ++n) {
        const double w = 2.0 * std::numbers::pi * freq * n / kRate;
        re += signal[n] * std::cos(w);
        im += signal[n] * std::sin(w);
    }
    // For a sine of amplitude A over whole periods, |Σ| ≈ A·N/2, so this returns A: 0.1 over 4800
    // samples gives hypot ≈ 240 and 2·240/4800 = 0.1.
    return 2.0 * std::hypot(re, im) / static_cast<double>(signal.size());
}

struct Measured {
    std::vector<float> in, out;
    // Starts at 0 and is lowered with `min`, so it records only reductions, never a gain.
    float smallestReductionDb = 0.0f;  // the deepest the meter went

    double gainDbAt(double freq) const {
        // Example: an output amplitude of 0.0447 against an input of 0.1 gives about −7 dB.
        return 20.0 * std::log10(amplitudeAt(out, freq) / amplitudeAt(in, freq));
    }
};

ChainParams::DeEsser group(int mode, float freq = 6500.0f, float maxReductionDb = 8.0f, bool enabled = true) {
    ChainParams::DeEsser p;
    p.enabled = enabled;
    p.mode = mode;
    p.freq = freq;
    p.thresholdDb = -30.0f;
    p.maxReductionDb = maxReductionDb;
    return p;
}

DeEsser makeDeEsser(const ChainParams::DeEsser& p) {
    DeEsser deEsser;
    deEsser.configure(p);
    deEsser.prepare(kRate);
    return deEsser;
}

// Settles on the tones, then records one window of input and output.
Measured measure(DeEsser& deEsser, const std::vector<Tone>& tones) {
    Measured m;
    // The deepest reduction is tracked over the settling time as well, so an overshoot while the
    // envelope attacks still counts against the limit.
    for (int n = 0; n < kSettle + kWindow; ++n) {
        const float x = static_cast<float>(sample(tones, n));
        const float y = deEsser.process(x);
        m.smallestReductionDb = std::min(m.smallestReductionDb, deEsser.reductionDb());
        if (n >= kSettle) {
            m.in.push_back(x);
            m.out.push_back(y);
        }
    }
    return m;
}

// Threshold −30 dB; the reduction is 70 % of the excess, at most maxReductionDb.
TEST(DeEsser, ReducesOnlyLoudSibilanceByItsExcessUpToTheLimit) {
    struct Case {
        const char* name;
        int mode;
        float freq;
        Tone tone;
        float maxReductionDb;
        float expectedDb;
    };
    // Worked numbers: −20 dB is 10 dB over −30, and 70 % of that gives −7. −10 dB is 20 over, and
    // 14 is capped to 8, or to 3 with the lower limit. −35 dB lies under the threshold.
    const Case cases[] = {
        {"10 dB over", 0, 6500.0f, {kSibilant, -20.0f}, 8.0f, -7.0f},
        {"10 dB over, wideband", 1, 6500.0f, {kSibilant, -20.0f}, 8.0f, -7.0f},
        {"20 dB over, limited", 0, 6500.0f, {kSibilant, -10.0f}, 8.0f, -8.0f},
        {"20 dB over, lower limit", 1, 6500.0f, {kSibilant, -10.0f}, 3.0f, -3.0f},
        {"no reduction allowed", 0, 6500.0f, {kSibilant, -10.0f}, 0.0f, 0.0f},
        {"quiet sibilant", 0, 6500.0f, {kSibilant, -35.0f}, 8.0f, 0.0f},
        {"loud low tone", 0, 6500.0f, {kLow, -6.0f}, 8.0f, 0.0f},
        {"loud low tone, wideband", 1, 6500.0f, {kLow, -6.0f}, 8.0f, 0.0f},
        {"band moved to 4 kHz", 0, 4000.0f, {4000.0, -20.0f}, 8.0f, -7.0f},
        {"sibilant outside a 2 kHz band", 0, 2000.0f, {kSibilant, -20.0f}, 8.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeEsser deEsser = makeDeEsser(group(c.mode, c.freq, c.maxReductionDb));
        const Measured m = measure(deEsser, {c.tone});
        EXPECT_NEAR(deEsser.reductionDb(), c.expectedDb, 0.3f);
        EXPECT_NEAR(m.gainDbAt(c.tone.freq), c.expectedDb, 0.3);
        // The small margin allows for float rounding when the reduction sits exactly at the limit.
        EXPECT_GE(m.smallestReductionDb, -c.maxReductionDb - 1e-4f);
        EXPECT_LE(deEsser.reductionDb(), 0.0f);
    }
}

// A voice with a strong sibilant: split-band mode lowers only the sibilant,
// wideband mode lowers everything by the same amount.
TEST(DeEsser, SplitBandSparesTheLowToneWidebandDoesNot) {
    const std::vector<Tone> voice = {{kLow, -10.0f}, {kSibilant, -20.0f}};
    struct Case {
        int mode;
        bool lowToneLowered;
    };
    for (const Case c : {Case{DeEsser::kModeSplitBand, false}, Case{DeEsser::kModeWideband, true}}) {
        SCOPED_TRACE(c.mode);
        DeEsser deEsser = makeDeEsser(group(c.mode));
        const Measured m = measure(deEsser, voice);
        const double reduction = deEsser.reductionDb();
        // Makes sure the reduction is clearly engaged, so the comparisons below are meaningful.
        ASSERT_LT(reduction, -6.0);
        EXPECT_NEAR(m.gainDbAt(kSibilant), reduction, 0.3);
        EXPECT_NEAR(m.gainDbAt(kLow), c.lowToneLowered ? reduction : 0.0, 0.3);
    }
}

TEST(DeEsser, OffPassesInputUnchanged) {
    for (int mode : {DeEsser::kModeSplitBand, DeEsser::kModeWideband}) {
        SCOPED_TRACE(mode);
        DeEsser deEsser = makeDeEsser(group(mode));
        measure(deEsser, {{kSibilant, -6.0f}});
        // A −6 dB sibilant is 24 dB over the threshold, so the reduction sits at its 8 dB cap.
        ASSERT_LT(deEsser.reductionDb(), -7.0f);

        // Only `enabled` changes, so this checks bit-exact passthrough and not the effect of a
        // moved band.
        deEsser.configure(group(mode, 6500.0f, 8.0f, false));
        for (int n = 0; n < kWindow; ++n) {
            const float x = static_cast<float>(sample({{kSibilant, 0.0f}, {kLow, -6.0f}}, n));
            ASSERT_EQ(deEsser.process(x), x);
        }
        EXPECT_EQ(deEsser.reductionDb(), 0.0f);
    }
}

// The band filters run while off. Switched on just as a loud sibilant stops,
// their ringing still reaches the detector; a moved band starts from rest instead.
TEST(DeEsser, BandFiltersKeepRunningWhileOffAndRestartWhenMoved) {
    struct Case {
        float freqWhenOn;
        bool ringing;
    };
    // An unchanged band keeps the filter state left from the off period. A band moved to 5 kHz
    // must start from silence.
    for (const Case c : {Case{6500.0f, true}, Case{5000.0f, false}}) {
        SCOPED_TRACE(c.freqWhenOn);
        DeEsser deEsser = makeDeEsser(group(DeEsser::kModeSplitBand, 6500.0f, 8.0f, false));
        for (int n = 0; n < kSettle; ++n) deEsser.process(static_cast<float>(sample({{kSibilant, 0.0f}}, n)));
        ASSERT_EQ(deEsser.reductionDb(), 0.0f);

        deEsser.configure(group(DeEsser::kModeSplitBand, c.freqWhenOn));
        float loudestOut = 0.0f;
        // Input is silent, so any non-zero output can only come from band filter ringing.
        for (int n = 0; n < 16; ++n) loudestOut = std::max(loudestOut, std::fabs(deEsser.process(0.0f)));
        if (c.ringing) {
            EXPECT_LT(deEsser.reductionDb(), -0.01f);
            EXPECT_GT(loudestOut, 0.0f);
        } else {
            EXPECT_EQ(deEsser.reductionDb(), 0.0f);
            EXPECT_EQ(loudestOut, 0.0f);
        }
    }
}

TEST(DeEsser, ResetClearsFiltersEnvelopeAndReduction) {
    DeEsser deEsser = makeDeEsser(group(DeEsser::kModeSplitBand));
    measure(deEsser, {{kSibilant, -6.0f}});
    ASSERT_LT(deEsser.reductionDb(), -7.0f);

    // After this, silent input must give exactly zero output and no reduction.
    deEsser.reset();
    EXPECT_EQ(deEsser.reductionDb(), 0.0f);
    // Nothing left to ring or to hold the envelope up.
    for (int n = 0; n < 16; ++n) ASSERT_EQ(deEsser.process(0.0f), 0.0f);
    EXPECT_EQ(deEsser.reductionDb(), 0.0f);
}

}  // namespace
}  // namespace vmp
