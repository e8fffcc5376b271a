#include "chain/RenderOffline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "chain/VoiceChain.h"
#include "tests/chain/TestSignals.h"

namespace vmp {
namespace {

using test::allStagesOff;

TEST(RenderOffline, EmptyInputGivesEmptyResult) {
    EXPECT_TRUE(renderOffline(defaultChainParams(), {}, 48000.0).empty());
}

TEST(RenderOffline, EveryStageOffReturnsTheInput) {
    std::vector<float> input(3000);
    for (size_t i = 0; i < input.size(); ++i) input[i] = 0.5f * std::sin(0.03f * static_cast<float>(i));
    EXPECT_EQ(renderOffline(allStagesOff(), input, 44100.0), input);
}

// The defaults delay the signal by 1511 samples at 48 kHz; the render cuts that
// off so the result lines up with its input.
TEST(RenderOffline, ResultIsAlignedWithTheInput) {
    ChainParams p = allStagesOff();
    p.limiter.enabled = true;
    p.gate.enabled = true;
    p.gate.mode = 1;
    p.gate.thresholdDb = -90.0f;
    p.gate.minOpenMs = 0.0f;
    p.gate.holdMs = 1000.0f;
    VoiceChain chain;
    chain.configure(defaultChainParams());
    chain.prepare(48000.0);
    EXPECT_EQ(chain.latencySamples(), 1511);

    std::vector<float> input(20000, 0.0f);
    for (size_t i = 0; i < input.size(); ++i) input[i] = 0.001f * std::sin(0.05f * static_cast<float>(i));
    input[10000] = 0.5f;
    const std::vector<float> output = renderOffline(p, input, 48000.0);
    ASSERT_EQ(output.size(), input.size());
    size_t loudest = 0;
    for (size_t i = 0; i < output.size(); ++i)
        if (std::fabs(output[i]) > std::fabs(output[loudest])) loudest = i;
    EXPECT_EQ(loudest, 10000u);

    const std::vector<float> withDefaults = renderOffline(defaultChainParams(), input, 48000.0);
    EXPECT_EQ(withDefaults.size(), input.size());
}

TEST(RenderOffline, NoiseProfileOfTheWrongLengthIsIgnored) {
    ChainParams p = allStagesOff();
    p.noise.level = 2;
    p.noise.engine = 0;
    std::vector<float> input(48000);
    for (size_t i = 0; i < input.size(); ++i) input[i] = 0.1f * std::sin(0.07f * static_cast<float>(i));
    const std::vector<float> unseeded = renderOffline(p, input, 48000.0);
    const std::vector<float> wrongLength(300, 1.0f);
    EXPECT_EQ(renderOffline(p, input, 48000.0, wrongLength), unseeded);

    // Without a profile the filter takes the first frame for noise and
    // suppresses the tone; a quiet profile of the right length (257 bins at
    // 48 kHz) lets it through from the start.
    const std::vector<float> quietRoom(257, 1e-9f);
    const std::vector<float> seeded = renderOffline(p, input, 48000.0, quietRoom);
    double unseededStart = 0.0, seededStart = 0.0;
    for (size_t i = 0; i < 4800; ++i) {
        unseededStart += static_cast<double>(unseeded[i]) * unseeded[i];
        seededStart += static_cast<double>(seeded[i]) * seeded[i];
    }
    EXPECT_GT(seededStart, 10.0 * unseededStart);
}

// The live chain over a whole recording, its delay cut off: what every offline
// render must equal sample for sample.
std::vector<float> throughTheLiveChain(const ChainParams& params, const std::vector<float>& input) {
    VoiceChain chain;
    chain.configure(params);
    chain.prepare(48000.0);
    const auto latency = static_cast<size_t>(chain.latencySamples());
    std::vector<float> work(input);
    work.resize(input.size() + latency, 0.0f);
    for (size_t at = 0; at < work.size(); at += 480)
        chain.process(work.data() + at, static_cast<int>(std::min<size_t>(480, work.size() - at)));
    return {work.begin() + static_cast<std::ptrdiff_t>(latency), work.end()};
}

// Voice in noise, loud enough for the gate, leveler and limiter to act.
std::vector<float> noisyVoice() {
    std::vector<float> input = test::voiceLike(300, 0.6);
    const std::vector<float> noise = test::whiteNoise(input.size(), 0.01, 7);
    for (size_t i = 0; i < input.size(); ++i) input[i] += noise[i];
    return input;
}

TEST(RenderOffline, EqualsTheLiveChainAlsoFromASharedSuppressedRecording) {
    const std::vector<float> input = noisyVoice();
    const ChainParams defaults = defaultChainParams();
    // Settings that differ only after noise suppression, with the longest delays the stages allow.
    ChainParams longestDelays = defaults;
    longestDelays.gate.mode = 1;
    longestDelays.gate.lookaheadMs = 1000.0f;
    longestDelays.limiter.lookaheadMs = 100.0f;  // beyond the most the limiter allows
    ChainParams otherOutput = defaults;
    otherOutput.gate.enabled = false;
    otherOutput.eq.enabled = true;
    otherOutput.eq.band[3].gainDb = 6.0f;
    otherOutput.output.gainDb = -4.0f;

    EXPECT_EQ(renderOffline(defaults, input, 48000.0), throughTheLiveChain(defaults, input));
    const SuppressedRecording suppressed = suppressOffline(defaults, input, 48000.0);
    for (const ChainParams& params : {defaults, longestDelays, otherOutput}) {
        int latency = 0;
        const std::vector<float> rendered = renderSuppressed(suppressed, params, &latency);
        EXPECT_EQ(rendered, throughTheLiveChain(params, input));
        VoiceChain chain;
        chain.configure(params);
        chain.prepare(48000.0);
        EXPECT_EQ(latency, chain.latencySamples());
        EXPECT_GE(suppressed.samples.size() - suppressed.length, static_cast<size_t>(latency));
    }
}

TEST(RenderOffline, ASuppressedRecordingServesOnlyItsOwnInputStages) {
    const std::vector<float> input = noisyVoice();
    const SuppressedRecording suppressed = suppressOffline(defaultChainParams(), input, 48000.0);
    for (const auto& change : std::vector<void (*)(ChainParams&)>{
             [](ChainParams& p) { p.input.gainDb += 1.0f; }, [](ChainParams& p) { p.highPass.freq = 120.0f; },
             [](ChainParams& p) { p.hum.enabled = !p.hum.enabled; }, [](ChainParams& p) { p.noise.level = 3; }}) {
        ChainParams other = defaultChainParams();
        change(other);
        EXPECT_FALSE(sameInputStages(other, defaultChainParams()));
        EXPECT_TRUE(renderSuppressed(suppressed, other).empty());
    }
}

}  // namespace
}  // namespace vmp
