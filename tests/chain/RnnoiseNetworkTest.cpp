/*
 * Tests for RnnoiseNetwork, which runs its network inside a wasm-rt module and reports traps as
 * codes. Input frames are fed one kFrameSize block at a time, and each call returns a voice
 * probability. The tests check four things: low-level noise is suppressed once the network has
 * adapted, and probabilities stay in 0 to 1 and follow voice or silence. A reinitialised instance
 * matches a fresh one exactly, and instances on separate threads match their single-threaded runs.
 * A trap disables only the module that raised it, whose later calls fail with zeroed output.
 */
#include "chain/RnnoiseNetwork.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

#include <wasm-rt.h>

#include "RnnoiseModule.h"
#include "tests/chain/TestSignals.h"

namespace vmp {
namespace {

// Signals are in 16-bit scale, as the network takes them.
std::vector<float> whiteNoise(int frames, double dbfs, unsigned seed) {
    // The RMS is the dBFS level scaled to full 16-bit range, so -60 dBFS gives about 32.8.
    return test::whiteNoise(static_cast<size_t>(frames) * RnnoiseNetwork::kFrameSize,
                            32767.0 * std::pow(10.0, dbfs / 20.0), seed);
}

std::vector<float> voiceLike(int frames) {
    return test::voiceLike(frames, 3000.0);
}

constexpr int kFrame = RnnoiseNetwork::kFrameSize;
constexpr double kRate = 48000.0;

struct FrameRun {
    std::vector<float> output;
    std::vector<float> probabilities;
};

// Expects the input length to be a whole number of frames; the output is written in place frame by
// frame, with one probability kept per frame.
FrameRun process(RnnoiseNetwork& network, const std::vector<float>& input) {
    FrameRun run;
    run.output.resize(input.size());
    for (size_t at = 0; at < input.size(); at += kFrame)
        run.probabilities.push_back(network.processFrame(&input[at], &run.output[at]));
    return run;
}

// Sum of squares from index from to the end, used as an unnormalised energy so two signals over
// the same span can be compared as a ratio.
double energy(const std::vector<float>& samples, size_t from) {
    double sum = 0.0;
    for (size_t i = from; i < samples.size(); ++i) sum += static_cast<double>(samples[i]) * samples[i];
    return sum;
}

TEST(RnnoiseNetwork, RemovesLowLevelWhiteNoiseAfterAdaptation) {
    auto network = RnnoiseNetwork::create();
    ASSERT_NE(network, nullptr);
    const auto noise = whiteNoise(400, -60.0, 1);
    const FrameRun run = process(*network, noise);
    // Measures only the last 100 frames, after 300 frames have let the network adapt to the noise.
    const size_t lastSecond = noise.size() - 100 * kFrame;
    // An output-to-input energy ratio below 1/100 gives under -20 dB.
    const double reductionDb = 10.0 * std::log10(energy(run.output, lastSecond) / energy(noise, lastSecond));
    EXPECT_LT(reductionDb, -20.0);
    EXPECT_EQ(network->trapCode(), 0);
}

TEST(RnnoiseNetwork, RecognisesAVoicedSignal) {
    auto network = RnnoiseNetwork::create();
    ASSERT_NE(network, nullptr);
    const FrameRun run = process(*network, voiceLike(300));
    float highest = 0.0f;
    for (float p : run.probabilities) {
        EXPECT_GE(p, 0.0f);
        EXPECT_LE(p, 1.0f);
        highest = std::max(highest, p);
    }
    EXPECT_GT(highest, 0.5f);
    // The same instance is fed silence right after the voice, so this also checks that the
    // probability falls back once speech ends.
    const FrameRun silence = process(*network, std::vector<float>(50 * kFrame, 0.0f));
    EXPECT_LT(silence.probabilities.back(), 0.5f);
}

TEST(RnnoiseNetwork, ReinitialiseForgetsEverythingHeardAndCanBeRepeatedForever) {
    auto used = RnnoiseNetwork::create();
    auto fresh = RnnoiseNetwork::create();
    ASSERT_TRUE(used && fresh);
    process(*used, voiceLike(60));
    // Far more than the module's fixed heap could hold if each one kept its
    // predecessor's recurrent state: every seek and level change does one.
    for (int i = 0; i < 100000; ++i) ASSERT_TRUE(used->reinitialise()) << "after " << i;
    // Both instances get identical noise, so any state left from the voice or from the
    // reinitialise loop would show as a mismatch in exact float comparison.
    const auto input = whiteNoise(40, -30.0, 7);
    const FrameRun afterReset = process(*used, input);
    const FrameRun reference = process(*fresh, input);
    EXPECT_EQ(afterReset.output, reference.output);
    EXPECT_EQ(afterReset.probabilities, reference.probabilities);
}

TEST(RnnoiseNetwork, InstancesOnTwoThreadsMatchEachAlone) {
    const auto inputA = voiceLike(100);
    const auto inputB = whiteNoise(100, -40.0, 3);
    FrameRun aloneA, aloneB, parallelA, parallelB;
    {
        auto a = RnnoiseNetwork::create();
        auto b = RnnoiseNetwork::create();
        aloneA = process(*a, inputA);
        aloneB = process(*b, inputB);
    }
    auto a = RnnoiseNetwork::create();
    auto b = RnnoiseNetwork::create();
    // Each thread owns its own instance; both threads are joined before the results are read.
    std::thread first([&] { parallelA = process(*a, inputA); });
    std::thread second([&] { parallelB = process(*b, inputB); });
    first.join();
    second.join();
    EXPECT_EQ(parallelA.output, aloneA.output);
    EXPECT_EQ(parallelA.probabilities, aloneA.probabilities);
    EXPECT_EQ(parallelB.output, aloneB.output);
    EXPECT_EQ(parallelB.probabilities, aloneB.probabilities);
}

TEST(RnnoiseNetwork, ATrapFailsOnlyItsCallAndItsModule) {
    // Uses the raw C interface so an address inside the module's memory can be passed directly.
    VmpRnnoiseModule* broken = vmp_rnnoise_create();
    VmpRnnoiseModule* healthy = vmp_rnnoise_create();
    ASSERT_TRUE(broken && healthy);
    float probability = 0.5f;
    // An output address far outside the module's memory must trap, not write.
    std::thread audio(
        [&] { EXPECT_EQ(vmp_rnnoise_process_at(broken, 0xFFFFFF00u, 0u, &probability), WASM_RT_TRAP_OOB); });
    audio.join();
    EXPECT_EQ(vmp_rnnoise_trap_code(broken), WASM_RT_TRAP_OOB);

    std::vector<float> in(kFrame, 1000.0f), out(kFrame, 7.0f);
    // Once trapped, the module refuses work: the call fails and the output, preset to 7, is
    // overwritten with zeros rather than left stale.
    EXPECT_NE(vmp_rnnoise_process(broken, in.data(), out.data(), &probability), 0);
    EXPECT_EQ(out, std::vector<float>(kFrame, 0.0f));
    EXPECT_NE(vmp_rnnoise_reinit(broken), 0);

    // The second module, created alongside the broken one, still processes normally and carries no
    // trap code.
    EXPECT_EQ(vmp_rnnoise_process(healthy, in.data(), out.data(), &probability), 0);
    EXPECT_EQ(vmp_rnnoise_trap_code(healthy), 0);
    vmp_rnnoise_destroy(broken);
    vmp_rnnoise_destroy(healthy);
}

}  // namespace
}  // namespace vmp
