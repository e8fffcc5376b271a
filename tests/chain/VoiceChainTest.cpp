/*
 * Tests for VoiceChain. They cover the flushing of non-finite and tiny samples, bit-exact
 * passthrough when every stage is off, 30 ms ramps on mute and gain changes, gain clamping, and
 * the meters (clips, peaks, RMS, noise floor, voice activity). They also check that output does
 * not depend on block size and that reported latency sums the delaying stages. Most tests use
 * allStagesOff so that only the input and output gains act. start() always configures before
 * prepare, and tests that need a ramp call configure again afterwards.
 */
#include "chain/VoiceChain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tests/chain/TestSignals.h"

namespace vmp {
namespace {

using test::allStagesOff;

// Configured before prepare, as offline rendering does: gains start at their targets.
void start(VoiceChain& chain, const ChainParams& p, double rate = 48000.0) {
    chain.configure(p);
    chain.prepare(rate);
}

std::vector<float> constant(int count, float value) {
    return std::vector<float>(static_cast<size_t>(count), value);
}

TEST(VoiceChain, ReplacesNonFiniteAndDenormalSamplesWithZero) {
    VoiceChain chain;
    start(chain, allStagesOff());
    const float inf = std::numeric_limits<float>::infinity();
    // NaN, both infinities and 1e-25 are expected to become exactly zero. Because 3e-20 passes
    // unchanged in the next test, the flush threshold lies between those two magnitudes.
    std::vector<float> block{0.25f, std::numeric_limits<float>::quiet_NaN(), inf, -inf, 1e-25f, -0.5f};
    chain.process(block.data(), static_cast<int>(block.size()));
    EXPECT_EQ(block, (std::vector<float>{0.25f, 0.0f, 0.0f, 0.0f, 0.0f, -0.5f}));
}

TEST(VoiceChain, PassesSignalBitExactWithEveryStageOff) {
    VoiceChain chain;
    start(chain, allStagesOff());
    std::vector<float> input;
    // Deterministic scrambled sine values up to 0.9, so no sample is changed by clipping.
    for (int i = 0; i < 4096; ++i) input.push_back(0.9f * std::sin(0.01f * static_cast<float>(i * i % 9973)));
    input.push_back(3e-20f);
    input.push_back(-0.999f);
    std::vector<float> block = input;
    chain.process(block.data(), static_cast<int>(block.size()));
    EXPECT_EQ(block, input);
    // With every stage off nothing adds delay.
    EXPECT_EQ(chain.latencySamples(), 0);
}

struct RampCase {
    double rate;
    int length;
};

// Parameterised on rate and the expected ramp length of 30 ms in samples: 1440 at 48 kHz, 1323 at
// 44.1 kHz, 240 at 8 kHz, and 1 at 20 Hz, where 0.6 samples still gives a one-sample ramp.
class VoiceChainRamp : public ::testing::TestWithParam<RampCase> {};

// The gain reaches its target exactly at the end of the 30 ms ramp, not earlier.
TEST_P(VoiceChainRamp, MuteAndGainChangesRampOverThirtyMilliseconds) {
    const auto [rate, length] = GetParam();
    ChainParams p = allStagesOff();
    VoiceChain chain;
    start(chain, p, rate);
    p.input.mute = true;
    chain.configure(p);
    std::vector<float> block = constant(length + 10, 0.5f);
    chain.process(block.data(), static_cast<int>(block.size()));
    // With a one-sample ramp there is no earlier sample that must still be above zero.
    if (length > 1) {
        EXPECT_GT(block[static_cast<size_t>(length - 2)], 0.0f);
    }
    // The ramp must reach silence exactly on its last sample, index length - 1.
    EXPECT_EQ(block[static_cast<size_t>(length - 1)], 0.0f);
    EXPECT_EQ(block.back(), 0.0f);

    p.input.mute = false;
    p.output.gainDb = 20.0f;
    chain.configure(p);
    block = constant(length + 10, 0.01f);
    chain.process(block.data(), static_cast<int>(block.size()));
    // +20 dB is a factor of 10, so the target is 0.1.
    const float target = 0.01f * static_cast<float>(std::pow(10.0, 20.0 / 20.0));
    if (length > 1) {
        EXPECT_LT(block[static_cast<size_t>(length - 2)], target * 0.999f);
    }
    EXPECT_NEAR(block[static_cast<size_t>(length - 1)], target, 1e-7f);
    EXPECT_NEAR(block.back(), target, 1e-7f);
}

INSTANTIATE_TEST_SUITE_P(Rates, VoiceChainRamp,
                         ::testing::Values(RampCase{48000.0, 1440}, RampCase{44100.0, 1323},
                                           RampCase{8000.0, 240}, RampCase{20.0, 1}),
                         [](const auto& testInfo) {
                             return "Rate" + std::to_string(static_cast<int>(testInfo.param.rate));
                         });

// Mute set before prepare takes effect from the first sample, without fading.
TEST(VoiceChain, MutedBeforePrepareStartsSilentWithoutRamp) {
    ChainParams p = allStagesOff();
    p.input.mute = true;
    VoiceChain chain;
    start(chain, p);
    std::vector<float> block = constant(64, 0.5f);
    chain.process(block.data(), 64);
    EXPECT_EQ(block, constant(64, 0.0f));
}

TEST(VoiceChain, PrepareAppliesConfiguredGainsWithoutRamp) {
    ChainParams p = allStagesOff();
    p.input.gainDb = 6.0f;
    p.output.gainDb = -6.0f;
    VoiceChain chain;
    chain.prepare(48000.0);
    chain.configure(p);      // ramps
    chain.prepare(44100.0);  // a device restart settles on the configured gains at once
    std::vector<float> block = constant(4, 0.25f);
    chain.process(block.data(), 4);
    // The +6 and -6 dB gains cancel, so the result is about 0.25, reached on the very first
    // sample.
    const float expected = 0.25f * static_cast<float>(std::pow(10.0, 6.0 / 20.0)) *
                           static_cast<float>(std::pow(10.0, -6.0 / 20.0));
    EXPECT_NEAR(block[0], expected, 1e-7f);
}

TEST(VoiceChain, GainsAreClampedToTheirRanges) {
    ChainParams p = allStagesOff();
    p.input.gainDb = 60.0f;
    p.output.gainDb = -60.0f;
    VoiceChain chain;
    start(chain, p);
    std::vector<float> block = constant(1, 0.1f);
    chain.process(block.data(), 1);
    // Input is clamped to +36 dB and output to -24 dB: 0.1 · 63.1 · 0.0631 ≈ 0.398.
    const double expected = 0.1 * std::pow(10.0, 36.0 / 20.0) * std::pow(10.0, -24.0 / 20.0);
    EXPECT_NEAR(block[0], expected, 1e-6);
}

TEST(VoiceChain, CountsInputClipsOnTheRawSignalBeforeGain) {
    ChainParams p = allStagesOff();
    p.input.gainDb = -24.0f;
    VoiceChain chain;
    start(chain, p);
    // 0.999, -0.999 and 1.5 count as clips but 0.998 does not, even though -24 dB of gain would
    // bring every sample far below full scale.
    std::vector<float> block{0.999f, -0.999f, 0.998f, 1.5f, 0.0f};
    chain.process(block.data(), 5);
    EXPECT_EQ(chain.meters().inputClipCount.load(), 3);
    block = {0.9995f};
    chain.process(block.data(), 1);
    EXPECT_EQ(chain.meters().inputClipCount.load(), 4);
}

TEST(VoiceChain, PeaksAreReadAndResetAndKeepTheLargestBetweenReads) {
    ChainParams p = allStagesOff();
    p.output.gainDb = 6.0f;
    VoiceChain chain;
    start(chain, p);
    std::vector<float> loud{0.1f, -0.4f, 0.2f};
    std::vector<float> quiet{0.05f};
    chain.process(loud.data(), 3);
    chain.process(quiet.data(), 1);
    // Each take returns the largest magnitude since the last take and then clears it: -0.4 beats
    // the later 0.05.
    EXPECT_FLOAT_EQ(chain.meters().takeInputPeak(), 0.4f);
    EXPECT_EQ(chain.meters().takeInputPeak(), 0.0f);
    // Output peak is 0.4 · 1.995 ≈ 0.798 after +6 dB.
    EXPECT_NEAR(chain.meters().takeOutputPeak(), 0.4 * std::pow(10.0, 6.0 / 20.0), 1e-6);
    EXPECT_EQ(chain.meters().takeOutputPeak(), 0.0f);
}

TEST(VoiceChain, RmsMetersFollowTheLastBlockAndSurviveAnEmptyCall) {
    ChainParams p = allStagesOff();
    p.output.gainDb = -6.0f;
    VoiceChain chain;
    start(chain, p);
    std::vector<float> block{0.3f, -0.3f, 0.3f, -0.3f};
    chain.process(block.data(), 4);
    // A ±0.3 square wave has an RMS of 0.3; the output side reads 0.3 · 0.501 ≈ 0.150.
    EXPECT_FLOAT_EQ(chain.meters().inputRms.load(), 0.3f);
    EXPECT_NEAR(chain.meters().outputRms.load(), 0.3 * std::pow(10.0, -6.0 / 20.0), 1e-6);

    p.gate.thresholdDb = -33.0f;
    chain.configure(p);
    // An empty call with a null buffer leaves the RMS of the last real block in place and still
    // shows the newly configured gate threshold.
    chain.process(nullptr, 0);
    EXPECT_FLOAT_EQ(chain.meters().inputRms.load(), 0.3f);
    EXPECT_EQ(chain.meters().gateThresholdDb.load(), -33.0f);
}

double noiseFloorDb(VoiceChain& chain) {
    return chain.meters().noiseFloorDb.load();
}

void feed(VoiceChain& chain, int count, float amplitude, double frequency = 1000.0) {
    std::vector<float> block(static_cast<size_t>(count));
    // The static phase continues across calls, and across tests in the same process, so
    // consecutive feeds form one unbroken 1 kHz tone at 48 kHz.
    static double phase = 0.0;
    for (float& s : block) {
        s = static_cast<float>(amplitude * std::sin(phase));
        phase += 2.0 * 3.14159265358979 * frequency / 48000.0;
    }
    chain.process(block.data(), count);
}

// In digital silence the floor sinks to its limit within about 11500 samples;
// a steady tone then raises it by only 0.5 dB per second, while anything 9 dB
// above the old floor counts as speech at once and is held 300 ms after it ends.
TEST(VoiceChain, SpeechDetectorFloorFallsFastAndRisesSlowly) {
    VoiceChain chain;
    start(chain, allStagesOff());
    // The floor starts at -90 dB. After 11000 silent samples it has not yet reached its -120 dB
    // limit; after 12000 it has.
    EXPECT_EQ(chain.meters().noiseFloorDb.load(), -90.0f);
    feed(chain, 11000, 0.0f);
    EXPECT_GT(noiseFloorDb(chain), -120.0);
    feed(chain, 1000, 0.0f);
    EXPECT_NEAR(noiseFloorDb(chain), -120.0, 1e-3);
    EXPECT_FALSE(chain.meters().voiceActive.load());

    // A 0.001 sine has a mean power of 5e-7, about -63 dB, more than 9 dB above the -120 dB floor.
    feed(chain, 480, 0.001f);  // -63 dBFS power, far above the floor
    EXPECT_TRUE(chain.meters().voiceActive.load());
    // Together with the previous 480 samples this is one second of tone, enough to lift the floor
    // by 0.5 dB.
    feed(chain, 48000 - 480, 0.001f);
    EXPECT_NEAR(noiseFloorDb(chain), -119.5, 0.02);

    // 9600 samples is 200 ms at 48 kHz, inside the 300 ms hold.
    feed(chain, 9600, 0.0f);  // 200 ms after the tone: still held
    EXPECT_TRUE(chain.meters().voiceActive.load());
    // Together with the previous 9600 samples this makes one second of silence, well past the
    // hold.
    feed(chain, 38400, 0.0f);
    EXPECT_FALSE(chain.meters().voiceActive.load());
}

// Processes with the default parameters in blocks of blockSize; the final block is shorter when
// blockSize does not divide the length, as with 37 or 4096 into 48000.
std::vector<float> processedInBlocks(const std::vector<float>& input, int blockSize) {
    VoiceChain chain;
    start(chain, defaultChainParams());
    std::vector<float> output = input;
    for (size_t at = 0; at < output.size(); at += static_cast<size_t>(blockSize))
        chain.process(output.data() + at, static_cast<int>(std::min<size_t>(blockSize, output.size() - at)));
    return output;
}

// Every stage keeps its state per sample, so the block size never changes the result.
TEST(VoiceChain, OutputDoesNotDependOnTheBlockSize) {
    std::vector<float> input(48000);
    for (size_t i = 0; i < input.size(); ++i) {
        const float t = static_cast<float>(i) / 48000.0f;
        input[i] = 0.3f * std::sin(2.0f * 3.14159265f * 180.0f * t) * (0.5f - 0.5f * std::cos(6.0f * t)) +
                   0.01f * std::sin(7919.0f * static_cast<float>(i));
    }
    const std::vector<float> reference = processedInBlocks(input, 4096);
    // Exact equality: one-sample, odd-sized and power-of-two blocks must all reproduce the
    // 4096-sample run.
    for (int blockSize : {1, 37, 512}) EXPECT_EQ(processedInBlocks(input, blockSize), reference) << blockSize;
}

struct LatencyCase {
    int noiseLevel, noiseEngine, gateMode;
    bool limiter;
    double rate;
    int expected;
};

TEST(VoiceChain, LatencyIsTheSumOfSuppressorGateAndLimiterDelays) {
    const LatencyCase cases[] = {
        {2, 1, 1, true, 48000.0, 960 + 480 + 71},
        {3, 1, 1, true, 48000.0, 960 + 512 + 480 + 71},
        {2, 0, 1, true, 48000.0, 512 + 480 + 71},
        {2, 1, 1, true, 44100.0, 512 + 441 + 65},
        {0, 1, 0, false, 48000.0, 0},
        {0, 1, 0, true, 96000.0, 143},
    };
    for (const LatencyCase& c : cases) {
        ChainParams p = defaultChainParams();
        p.noise.level = c.noiseLevel;
        p.noise.engine = c.noiseEngine;
        p.gate.mode = c.gateMode;
        p.limiter.enabled = c.limiter;
        VoiceChain chain;
        start(chain, p, c.rate);
        EXPECT_EQ(chain.latencySamples(), c.expected)
            << c.noiseLevel << "/" << c.noiseEngine << " at " << c.rate;
    }
}

}  // namespace
}  // namespace vmp
