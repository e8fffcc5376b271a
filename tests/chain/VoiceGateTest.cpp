#include "chain/VoiceGate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace vmp {
namespace {

constexpr double kRate = 48000.0;
constexpr int kMinOpen = 480;    // 10 ms click filter at 48 kHz
constexpr int kLookahead = 480;  // 10 ms look-ahead at 48 kHz
constexpr int kHold = 12000;     // 250 ms hold at 48 kHz

float amplitudeDb(double db) {
    return static_cast<float>(std::pow(10.0, db / 20.0));
}

int ms(double milliseconds) {
    return static_cast<int>(milliseconds * 0.001 * kRate);
}

ChainParams::Gate hardGate() {
    return ChainParams::Gate{};
}

ChainParams::Gate softGate() {
    ChainParams::Gate g;
    g.mode = 0;
    return g;
}

// A gate that opens on its first sample and stays open, so only the delay and the gain remain.
ChainParams::Gate alwaysOpenHardGate(float lookaheadMs) {
    ChainParams::Gate g;
    g.thresholdDb = -200.0f;
    g.minOpenMs = 0.0f;
    g.lookaheadMs = lookaheadMs;
    return g;
}

void appendTone(std::vector<float>& signal, double freq, float amplitude, int count) {
    const std::size_t start = signal.size();
    for (int i = 0; i < count; ++i)
        signal.push_back(amplitude * static_cast<float>(std::sin(2.0 * std::numbers::pi * freq *
                                                                 static_cast<double>(start + i) / kRate)));
}

void appendSilence(std::vector<float>& signal, int count) {
    signal.insert(signal.end(), count, 0.0f);
}

// Per-sample record of the gate while it processes a signal.
struct Trace {
    std::vector<float> out, gain, levelDb;
    std::vector<bool> open;
};

Trace run(VoiceGate& gate, const std::vector<float>& in) {
    Trace t;
    for (float x : in) {
        t.out.push_back(gate.process(x));
        t.gain.push_back(gate.gain());
        t.levelDb.push_back(gate.levelDb());
        t.open.push_back(gate.isOpen());
    }
    return t;
}

int firstIndex(const std::vector<bool>& v, bool value, int from = 0) {
    for (int i = from; i < static_cast<int>(v.size()); ++i)
        if (v[i] == value) return i;
    return -1;
}

// Sample at which the detector level has first been above the threshold for `length` samples in a row.
int runCompletes(const std::vector<float>& levelDb, float thresholdDb, int length) {
    int run = 0;
    for (int i = 0; i < static_cast<int>(levelDb.size()); ++i) {
        run = levelDb[i] > thresholdDb ? run + 1 : 0;
        if (run == length) return i;
    }
    return -1;
}

VoiceGate preparedGate(const ChainParams::Gate& p, double rate = kRate) {
    VoiceGate gate;
    gate.configure(p);
    gate.prepare(rate);
    return gate;
}

struct ClickCase {
    double burstMs;
    int bursts;  // separated by 30 ms of silence
    bool opens;
};

class VoiceGateClickFilter : public ::testing::TestWithParam<ClickCase> {};

// Tone bursts 5 dB above the threshold: short ones keep the detector above the threshold for less than
// the click filter's 480 samples, longer ones for more. Clicks in a row must not add up.
TEST_P(VoiceGateClickFilter, OpensExactlyWhenTheLevelStaysAboveForTheMinimumOpenTime) {
    VoiceGate gate = preparedGate(hardGate());
    std::vector<float> in;
    appendSilence(in, 1000);
    for (int b = 0; b < GetParam().bursts; ++b) {
        appendTone(in, 1000.0, amplitudeDb(-40.0), ms(GetParam().burstMs));
        appendSilence(in, ms(30.0));
    }
    appendSilence(in, ms(100.0));
    const Trace t = run(gate, in);

    const int expectedOpen = runCompletes(t.levelDb, -45.0f, kMinOpen);
    EXPECT_EQ(expectedOpen >= 0, GetParam().opens);
    EXPECT_EQ(firstIndex(t.open, true), expectedOpen);
    if (!GetParam().opens) {
        for (float y : t.out) ASSERT_EQ(y, 0.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Bursts, VoiceGateClickFilter,
                         ::testing::Values(ClickCase{1.0, 1, false}, ClickCase{3.0, 1, false},
                                           ClickCase{5.0, 1, false}, ClickCase{5.0, 3, false},
                                           ClickCase{10.0, 1, true}, ClickCase{50.0, 1, true}));

TEST(VoiceGate, LookaheadLetsTheOnsetThroughWhenTheClickFilterOpens) {
    VoiceGate gate = preparedGate(hardGate());
    ASSERT_EQ(gate.latencySamples(), kLookahead);
    std::vector<float> in;
    appendSilence(in, 2000);
    appendTone(in, 1000.0, amplitudeDb(-20.0), ms(100.0));
    const Trace t = run(gate, in);

    const int firstAbove = runCompletes(t.levelDb, -45.0f, 1);
    const int opened = firstIndex(t.open, true);
    // The detector hears the undelayed input: it reacts within a millisecond of the tone's start.
    ASSERT_GT(firstAbove, 2000);
    ASSERT_LT(firstAbove, 2000 + ms(1.0));
    ASSERT_EQ(opened, firstAbove + kMinOpen - 1);
    for (int i = 0; i < opened; ++i) ASSERT_EQ(t.out[i], 0.0f) << i;

    // On the opening sample the line hands out the sample just before the level crossed, at the first
    // step of a 1 ms attack; from there on every input sample comes out, delayed by the look-ahead.
    EXPECT_NEAR(t.gain[opened], 1.0 - std::exp(-1.0 / 48.0), 1e-6);
    EXPECT_NE(in[firstAbove - 1], 0.0f);
    for (int i = opened; i < static_cast<int>(in.size()); ++i)
        ASSERT_EQ(t.out[i], t.gain[i] * in[i - kLookahead]) << i;
}

struct RangeCase {
    float rangeDb;
    float closedGain;
};

class VoiceGateRange : public ::testing::TestWithParam<RangeCase> {};

TEST_P(VoiceGateRange, ClosedHardGateLowersByTheRangeAndMutesFrom60Db) {
    ChainParams::Gate p = hardGate();
    p.rangeDb = GetParam().rangeDb;
    VoiceGate gate = preparedGate(p);
    std::vector<float> in;
    appendTone(in, 1000.0, amplitudeDb(-20.0), ms(100.0));
    appendTone(in, 1000.0, amplitudeDb(-60.0), ms(3000.0));
    const Trace t = run(gate, in);

    ASSERT_FALSE(t.open.back());
    if (GetParam().closedGain == 0.0f) {
        EXPECT_EQ(t.gain.back(), 0.0f);
        EXPECT_EQ(t.out.back(), 0.0f);
    } else {
        EXPECT_NEAR(t.gain.back(), GetParam().closedGain, GetParam().closedGain * 1e-3);
    }
    const std::size_t last = in.size() - 1;
    EXPECT_EQ(t.out[last], t.gain[last] * in[last - kLookahead]);
}

INSTANTIATE_TEST_SUITE_P(Ranges, VoiceGateRange,
                         ::testing::Values(RangeCase{90.0f, 0.0f}, RangeCase{60.0f, 0.0f},
                                           RangeCase{59.0f, 0.0011220185f}, RangeCase{40.0f, 0.01f},
                                           RangeCase{-40.0f, 0.01f}, RangeCase{20.0f, 0.1f},
                                           RangeCase{0.0f, 1.0f}));

struct HoldCase {
    int mode;
    double tailDb;
    bool staysOpen;
};

class VoiceGateHold : public ::testing::TestWithParam<HoldCase> {};

// Speech at -20 dB, then a steady tail. Closing needs the hold to run out and the level to fall below
// threshold - hysteresis (-49 dB); a tail between -49 and -45 dB keeps the gate open.
TEST_P(VoiceGateHold, HoldsThenClosesOnlyBelowTheHysteresis) {
    ChainParams::Gate p = GetParam().mode == 1 ? hardGate() : softGate();
    VoiceGate gate = preparedGate(p);
    std::vector<float> in;
    appendTone(in, 1000.0, amplitudeDb(-20.0), ms(200.0));
    appendTone(in, 1000.0, amplitudeDb(GetParam().tailDb), ms(1000.0));
    const Trace t = run(gate, in);

    const int speechEnd = ms(200.0);
    ASSERT_TRUE(t.open[speechEnd - 1]);
    const int closed = firstIndex(t.open, false, speechEnd);
    if (GetParam().staysOpen) {
        EXPECT_EQ(closed, -1);
        EXPECT_GT(t.gain.back(), 0.999f);
        return;
    }
    int lastAbove = -1;
    for (int i = 0; i < static_cast<int>(in.size()); ++i)
        if (t.levelDb[i] > -45.0f) lastAbove = i;
    ASSERT_LT(t.levelDb[lastAbove + kHold + 1], -49.0f);
    EXPECT_EQ(closed, lastAbove + kHold + 1);
    if (GetParam().mode == 1) {
        // 120 ms release towards silence.
        EXPECT_NEAR(t.gain[closed + ms(120.0) - 1], std::exp(-1.0), 0.002);
    }
}

INSTANTIATE_TEST_SUITE_P(Tails, VoiceGateHold,
                         ::testing::Values(HoldCase{1, -47.0, true}, HoldCase{1, -55.0, false},
                                           HoldCase{0, -47.0, true}, HoldCase{0, -55.0, false}));

struct SoftCase {
    double levelDb;
    float ratio;
    float rangeDb;
    double changeDb;
};

class VoiceGateSoft : public ::testing::TestWithParam<SoftCase> {};

// Below the closing level (-49 dB) the expander lowers by (ratio - 1) dB per dB, at most by the range.
TEST_P(VoiceGateSoft, SteadyLevelGivesTheExpanderGainChange) {
    ChainParams::Gate p = softGate();
    p.ratio = GetParam().ratio;
    p.rangeDb = GetParam().rangeDb;
    VoiceGate gate = preparedGate(p);
    EXPECT_EQ(gate.latencySamples(), 0);
    const float x = GetParam().levelDb <= -120.0 ? 0.0f : amplitudeDb(GetParam().levelDb);
    float y = 0.0f;
    // Leading silence closes the expander, so the hysteresis zone shows the closed gain too.
    for (int i = 0; i < ms(100.0); ++i) gate.process(0.0f);
    for (int i = 0; i < ms(3000.0); ++i) y = gate.process(x);

    EXPECT_NEAR(gate.levelDb(), GetParam().levelDb, 1e-3);
    EXPECT_NEAR(20.0 * std::log10(gate.gain()), GetParam().changeDb, 0.01);
    EXPECT_EQ(y, gate.gain() * x);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, VoiceGateSoft,
    ::testing::Values(SoftCase{-59.0, 2.5f, 90.0f, -15.0}, SoftCase{-51.0, 2.5f, 90.0f, -3.0},
                      SoftCase{-47.0, 2.5f, 90.0f, 0.0}, SoftCase{-47.0, 0.5f, 90.0f, 0.0},
                      SoftCase{-120.0, 2.5f, 90.0f, -90.0}, SoftCase{-90.0, 2.5f, 40.0f, -40.0},
                      SoftCase{-59.0, 1.0f, 90.0f, 0.0}, SoftCase{-59.0, 0.5f, 90.0f, 0.0},
                      SoftCase{-59.0, 4.0f, -20.0f, -20.0}));

struct SmoothingCase {
    float attackMs;
    float releaseMs;
    double effectiveAttackMs;
    double effectiveReleaseMs;
};

class VoiceGateSmoothing : public ::testing::TestWithParam<SmoothingCase> {};

// One sample of gain movement up (hard gate opening at once) and down (expander closing at once).
TEST_P(VoiceGateSmoothing, GainMovesWithTheAttackAndReleaseTimes) {
    ChainParams::Gate hard = alwaysOpenHardGate(0.0f);
    hard.attackMs = GetParam().attackMs;
    VoiceGate opening = preparedGate(hard);
    opening.process(0.0f);
    EXPECT_NEAR(opening.gain(), 1.0 - std::exp(-1000.0 / (GetParam().effectiveAttackMs * kRate)), 1e-6);

    ChainParams::Gate soft = softGate();
    soft.holdMs = 0.0f;
    soft.releaseMs = GetParam().releaseMs;
    VoiceGate closing = preparedGate(soft);
    closing.process(0.0f);
    ASSERT_FALSE(closing.isOpen());
    const double c = std::exp(-1000.0 / (GetParam().effectiveReleaseMs * kRate));
    EXPECT_NEAR(closing.gain(), (1.0 - c) * std::pow(10.0, -90.0 / 20.0) + c, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Times, VoiceGateSmoothing,
                         ::testing::Values(SmoothingCase{1.0f, 120.0f, 1.0, 120.0},
                                           SmoothingCase{0.0f, 0.0f, 0.1, 5.0},
                                           SmoothingCase{10.0f, 2.0f, 10.0, 5.0}));

class VoiceGateOff : public ::testing::TestWithParam<int> {};

TEST_P(VoiceGateOff, PassesTheInputAndStillFollowsThePeakLevel) {
    ChainParams::Gate p = GetParam() == 1 ? hardGate() : softGate();
    p.enabled = false;
    VoiceGate gate = preparedGate(p);
    EXPECT_EQ(gate.latencySamples(), 0);

    // Attack: 0.5 ms reaches 1 - 1/e of a step to 0.5. Release: 40 ms of silence drop it by 1/e.
    const int attack = ms(0.5);
    const int release = ms(40.0);
    const int step = 11;
    std::vector<float> in;
    appendSilence(in, step);
    in[5] = 1e-30f;
    in.insert(in.end(), ms(50.0), 0.5f);
    appendSilence(in, release);
    appendTone(in, 60.0, 0.3f, 500);
    const Trace t = run(gate, in);

    for (std::size_t i = 0; i < in.size(); ++i) {
        ASSERT_EQ(t.out[i], in[i]) << i;
        ASSERT_EQ(t.gain[i], 1.0f) << i;
    }
    EXPECT_EQ(t.levelDb[3], -120.0f);
    EXPECT_NEAR(t.levelDb[step + attack - 1], 20.0 * std::log10(0.5 * (1.0 - std::exp(-1.0))), 0.01);
    const int releaseEnd = step + ms(50.0) + release - 1;
    EXPECT_NEAR(t.levelDb[releaseEnd], 20.0 * std::log10(0.5 * std::exp(-1.0)), 0.01);
}

INSTANTIATE_TEST_SUITE_P(Modes, VoiceGateOff, ::testing::Values(1, 0));

struct StartCase {
    int mode;
    bool useReset;
};

class VoiceGateStart : public ::testing::TestWithParam<StartCase> {};

// A hard gate starts muted, the expander transparent; reset also forgets the look-ahead line, the hold
// and the detector.
TEST_P(VoiceGateStart, PrepareAndResetStartInTheModesRestState) {
    const bool hard = GetParam().mode == 1;
    ChainParams::Gate p = hard ? alwaysOpenHardGate(10.0f) : softGate();
    VoiceGate gate;
    gate.configure(p);
    if (GetParam().useReset) {
        gate.prepare(kRate);
        std::vector<float> speech;
        appendTone(speech, 1000.0, 0.5f, ms(300.0));
        run(gate, speech);
        ASSERT_TRUE(gate.isOpen());
        gate.reset();
    } else {
        gate.prepare(kRate);
    }
    EXPECT_EQ(gate.gain(), hard ? 0.0f : 1.0f);
    EXPECT_EQ(gate.isOpen(), !hard);
    EXPECT_EQ(gate.levelDb(), -120.0f);
    EXPECT_EQ(gate.latencySamples(), hard ? kLookahead : 0);

    std::vector<float> silence;
    appendSilence(silence, kLookahead + 10);
    const Trace t = run(gate, silence);
    for (float y : t.out) ASSERT_EQ(y, 0.0f);
    // Without a stored hold the expander closes on the first quiet sample.
    if (!hard) {
        EXPECT_FALSE(t.open.front());
    }
    EXPECT_EQ(t.levelDb.back(), -120.0f);
}

INSTANTIATE_TEST_SUITE_P(States, VoiceGateStart,
                         ::testing::Values(StartCase{1, false}, StartCase{0, false}, StartCase{1, true},
                                           StartCase{0, true}));

struct LatencyCase {
    bool enabled;
    int mode;
    float lookaheadMs;
    int latency;
};

class VoiceGateLatency : public ::testing::TestWithParam<LatencyCase> {};

TEST_P(VoiceGateLatency, LookaheadOnlyInTheActiveHardGate) {
    ChainParams::Gate p = alwaysOpenHardGate(GetParam().lookaheadMs);
    p.enabled = GetParam().enabled;
    p.mode = GetParam().mode;
    VoiceGate gate = preparedGate(p);
    EXPECT_EQ(gate.latencySamples(), GetParam().latency);

    std::vector<float> in;
    appendTone(in, 440.0, 0.5f, 3000);
    const Trace t = run(gate, in);
    const int delay = GetParam().latency;
    for (int i = 0; i < static_cast<int>(in.size()); ++i)
        ASSERT_EQ(t.out[i], i < delay ? 0.0f : t.gain[i] * in[i - delay]) << i;
}

// The line holds 50 ms + 2 samples (2402), so 2401 samples is the longest possible look-ahead.
INSTANTIATE_TEST_SUITE_P(Configs, VoiceGateLatency,
                         ::testing::Values(LatencyCase{true, 1, 30.0f, 1440},
                                           LatencyCase{true, 1, 10.0f, 480}, LatencyCase{true, 1, 0.0f, 0},
                                           LatencyCase{true, 1, 100.0f, 2401}, LatencyCase{true, 1, -5.0f, 0},
                                           LatencyCase{true, 0, 30.0f, 0}, LatencyCase{false, 1, 30.0f, 0}));

TEST(VoiceGate, ReconfiguringKeepsTheLineUnlessTheLookaheadChanges) {
    VoiceGate gate = preparedGate(alwaysOpenHardGate(10.0f));
    std::vector<float> in;
    appendTone(in, 440.0, 0.5f, 2000);
    Trace t = run(gate, in);

    // A hand-over with a different threshold keeps the delayed signal flowing.
    ChainParams::Gate p = alwaysOpenHardGate(10.0f);
    p.thresholdDb = -150.0f;
    gate.configure(p);
    std::vector<float> more;
    appendTone(more, 440.0, 0.25f, 100);
    t = run(gate, more);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(t.out[i], t.gain[i] * in[in.size() - kLookahead + i]) << i;

    // A new look-ahead starts from an empty line.
    p.lookaheadMs = 20.0f;
    gate.configure(p);
    EXPECT_EQ(gate.latencySamples(), 960);
    t = run(gate, more);
    for (float y : t.out) ASSERT_EQ(y, 0.0f);
}

struct SideChainCase {
    double freq;
    bool opens;
};

class VoiceGateSideChain : public ::testing::TestWithParam<SideChainCase> {};

// Tones at -30 dB, 15 dB above the threshold: only the speech band (180 ... 3800 Hz) counts.
TEST_P(VoiceGateSideChain, DetectorIgnoresRumbleAndHiss) {
    VoiceGate gate = preparedGate(hardGate());
    std::vector<float> in;
    appendTone(in, GetParam().freq, amplitudeDb(-30.0), ms(500.0));
    const Trace t = run(gate, in);

    EXPECT_EQ(firstIndex(t.open, true) >= 0, GetParam().opens);

    // The settled level is the tone's peak level through the band filters (+3 dB on the mean power
    // makes a sine read as its peak), averaged over whole cycles of the power ripple.
    const double bandDb =
        biquadResponseDb(designBiquad(static_cast<int>(EqBandType::HighPass), kRate, 180.0, 0.7071, 0.0),
                         GetParam().freq, kRate) +
        biquadResponseDb(designBiquad(static_cast<int>(EqBandType::LowPass), kRate, 3800.0, 0.7071, 0.0),
                         GetParam().freq, kRate);
    const int window = ms(25.0);
    double sum = 0.0;
    for (int i = static_cast<int>(in.size()) - window; i < static_cast<int>(in.size()); ++i)
        sum += t.levelDb[i];
    EXPECT_NEAR(sum / window, -30.0 + bandDb, 0.2);
}

INSTANTIATE_TEST_SUITE_P(Tones, VoiceGateSideChain,
                         ::testing::Values(SideChainCase{40.0, false}, SideChainCase{1000.0, true},
                                           SideChainCase{300.0, true}, SideChainCase{12000.0, false}));

TEST(VoiceGate, DetectorPowerFallsWithAn8MsTimeConstant) {
    VoiceGate gate = preparedGate(hardGate());
    std::vector<float> in;
    appendTone(in, 1000.0, amplitudeDb(-20.0), ms(200.0));
    const int toneEnd = static_cast<int>(in.size()) - 1;
    appendSilence(in, ms(40.0));
    const Trace t = run(gate, in);
    // 40 ms = 5 time constants: 10·log10(e^-5) = -21.7 dB.
    EXPECT_NEAR(t.levelDb.back() - t.levelDb[toneEnd], -50.0 / std::log(10.0), 0.1);
}

class VoiceGateFloor : public ::testing::TestWithParam<ChainParams::Gate> {};

// A signal far below -120 dB (but with a side-chain power above 1e-14) still reads as the floor.
TEST_P(VoiceGateFloor, LevelNeverReadsBelowMinus120Db) {
    VoiceGate gate = preparedGate(GetParam());
    std::vector<float> in;
    appendTone(in, 1000.0, amplitudeDb(-130.0), ms(200.0));
    const Trace t = run(gate, in);
    for (float level : t.levelDb) ASSERT_EQ(level, -120.0f);
}

ChainParams::Gate offGate() {
    ChainParams::Gate g;
    g.enabled = false;
    return g;
}

INSTANTIATE_TEST_SUITE_P(Modes, VoiceGateFloor, ::testing::Values(hardGate(), softGate(), offGate()));

class VoiceGateOddRate : public ::testing::TestWithParam<double> {};

TEST_P(VoiceGateOddRate, StaysFiniteWithoutAUsableRate) {
    VoiceGate gate;
    gate.configure(hardGate());
    gate.prepare(GetParam());
    EXPECT_EQ(gate.latencySamples(), 0);
    // Every time constant is 0 without a rate: the gate follows the signal at once.
    EXPECT_EQ(gate.process(0.0f), 0.0f);
    EXPECT_FALSE(gate.isOpen());
    EXPECT_EQ(gate.process(0.5f), 0.5f);
    EXPECT_TRUE(gate.isOpen());
    EXPECT_EQ(gate.gain(), 1.0f);
    EXPECT_TRUE(std::isfinite(gate.levelDb()));
}

INSTANTIATE_TEST_SUITE_P(Rates, VoiceGateOddRate, ::testing::Values(0.0, -48000.0));

}  // namespace
}  // namespace vmp
