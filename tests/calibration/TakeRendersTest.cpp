/*
 * Checks that one TakeRenders object gives the same samples as renderOffline for each setting
 * rendered alone, even when render calls run concurrently. The object is built from a noisy take
 * and from a noise profile learned on the pure noise that was mixed into that take. The settings
 * repeat the defaults and vary output gain, suppression level and gate.
 */
#include "calibration/TakeRenders.h"

#include <gtest/gtest.h>

#include <future>
#include <vector>

#include "chain/NoiseSuppressor.h"
#include "tests/chain/TestSignals.h"

namespace vmp {
namespace {

// Renders from several threads, some sharing input stages and some not, each
// equal to a render of its own.
TEST(TakeRenders, EveryRenderEqualsAWholeRenderWhateverRanBefore) {
    std::vector<float> take = test::voiceLike(150, 0.5);
    const std::vector<float> noise = test::whiteNoise(take.size(), 0.02, 3);
    for (size_t i = 0; i < take.size(); ++i) take[i] += noise[i];
    NoiseSuppressor estimator;
    estimator.prepare(48000.0);
    estimator.learnNoiseProfile(noise.data(), static_cast<int>(noise.size()));
    const std::vector<float> profile = estimator.noiseProfile();
    ASSERT_FALSE(profile.empty());
    TakeRenders renders(take, 48000.0, profile);

    ChainParams quieter = defaultChainParams();
    quieter.output.gainDb = -6.0f;
    ChainParams stronger = defaultChainParams();
    stronger.noise.level = 3;
    ChainParams strongerWithoutGate = stronger;
    strongerWithoutGate.gate.enabled = false;
    const std::vector<ChainParams> settings{defaultChainParams(), quieter, stronger, strongerWithoutGate,
                                            defaultChainParams()};

    // prepare runs once, before any of the tasks below starts rendering.
    renders.prepare(defaultChainParams());
    std::vector<std::future<std::vector<float>>> rendering;
    for (const ChainParams& params : settings)
        rendering.push_back(std::async(std::launch::async, [&renders, params] { return renders.render(params); }));
    for (size_t i = 0; i < settings.size(); ++i)
        EXPECT_EQ(rendering[i].get(), renderOffline(settings[i], take, 48000.0, profile)) << "setting " << i;
}

}  // namespace
}  // namespace vmp
