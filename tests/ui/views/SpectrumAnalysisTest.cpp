// The spectrum analysis: level calibration, its ballistics and the engine's
// scopes as its source.
#include "ui/views/SpectrumAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "engine/AudioEngine.h"
#include "tests/ui/controls/ControlTestSupport.h"

namespace vmp::ui {
namespace {

// kN is the block length that update reads from each input pointer, so every test signal here is
// built with exactly that many samples.
constexpr int kN = SpectrumAnalysis::kSize;
// 20·log10(1e-9): what a silent bin reads.
constexpr float kSilentDb = -180.0f;

// A whole number of sine periods fits in the block, which puts all energy on the centre of one
// bin; at 48 kHz, bin 100 lies at 100 · 48000 / 4096 ≈ 1172 Hz, matching the bin width checked
// further down.
std::vector<float> sineAtBin(int bin, float amplitude) {
    std::vector<float> samples(static_cast<size_t>(kN));
    for (int i = 0; i < kN; ++i)
        samples[static_cast<size_t>(i)] =
            amplitude * static_cast<float>(std::sin(2.0 * std::numbers::pi * bin * i / kN));
    return samples;
}

// One block of zeros, fed to both inputs so that levels decay toward kSilentDb.
const std::vector<float> kSilence(static_cast<size_t>(kN), 0.0f);

// Before any update, each side holds one value per bin (2049), all at −120 dB.
TEST(SpectrumAnalysisTest, StartsAtMinus120DbWithAllBins) {
    SpectrumAnalysis analysis;
    ASSERT_EQ(analysis.original().size(), static_cast<size_t>(SpectrumAnalysis::kBins));
    ASSERT_EQ(analysis.processed().size(), 2049u);
    EXPECT_TRUE(std::all_of(analysis.original().begin(), analysis.original().end(),
                            [](float v) { return v == -120.0f; }));
    EXPECT_TRUE(std::all_of(analysis.processed().begin(), analysis.processed().end(),
                            [](float v) { return v == -120.0f; }));
}

// The two inputs are analysed separately, so the sine in the original leaves processed bin 100
// low. A half-amplitude sine reads about −6.02 dB.
TEST(SpectrumAnalysisTest, AFullScaleSineAtABinCentreShowsAboutZeroDb) {
    SpectrumAnalysis analysis;
    const auto full = sineAtBin(100, 1.0f);
    const auto half = sineAtBin(600, 0.5f);
    analysis.update(full.data(), half.data(), 48000.0);

    EXPECT_NEAR(analysis.original()[100], 0.0f, 0.05f);
    EXPECT_NEAR(analysis.processed()[600], 20.0f * std::log10(0.5f), 0.05f);
    // The window's neighbours and nothing far away.
    EXPECT_NEAR(analysis.original()[101], -6.02f, 0.05f);
    // Bin 400 is 300 bins from the peak, so the window's leakage there must stay below −100 dB.
    EXPECT_LT(analysis.original()[400], -100.0f);
    EXPECT_LT(analysis.processed()[100], -100.0f);
}

// Each silent update moves the value a quarter of the way to kSilentDb. Starting from 0 dB, the
// values are (0 + 180) · 0.75 − 180 = −45, then −78.75, −104.06 and −123.05 dB.
TEST(SpectrumAnalysisTest, AfterTheSoundStopsEachUpdateFallsAQuarterOfTheRemainingDifference) {
    SpectrumAnalysis analysis;
    const auto sine = sineAtBin(200, 1.0f);
    analysis.update(sine.data(), sine.data(), 48000.0);
    float previous = analysis.original()[200];
    for (int update = 0; update < 4; ++update) {
        analysis.update(kSilence.data(), kSilence.data(), 48000.0);
        const float now = analysis.original()[200];
        EXPECT_NEAR(now - kSilentDb, 0.75f * (previous - kSilentDb), 0.01f) << update;
        previous = now;
    }
    // A louder value replaces the decayed one at once.
    const auto quieter = sineAtBin(200, 0.25f);
    // After the decay, bin 200 sits near −123 dB. A 0.25 sine reads about −12.04 dB, which is
    // higher, so it is taken without smoothing.
    analysis.update(quieter.data(), quieter.data(), 48000.0);
    EXPECT_NEAR(analysis.processed()[200], 20.0f * std::log10(0.25f), 0.05f);
}

// A rate of zero or below falls back to 48000. The bin width is rate / 4096, so 44100 gives about
// 10.77 Hz.
TEST(SpectrumAnalysisTest, ARateThatIsNotAboveZeroCountsAs48k) {
    const std::pair<double, double> cases[] = {
        {44100.0, 44100.0}, {96000.0, 96000.0}, {0.0, 48000.0}, {-1.0, 48000.0}};
    for (const auto& [given, used] : cases) {
        SpectrumAnalysis analysis;
        analysis.update(kSilence.data(), kSilence.data(), given);
        EXPECT_EQ(analysis.sampleRate(), used) << given;
        EXPECT_DOUBLE_EQ(analysis.binWidthHz(), used / 4096.0) << given;
    }
}

class SpectrumFromEngine : public test::LookTest {};

TEST_F(SpectrumFromEngine, ReadsBothScopesOfTheEngine) {
    AudioEngine engine;
    SpectrumAnalysis analysis;
    analysis.update(engine);
    // Nothing played yet: silence, and the rate of an engine without input.
    EXPECT_NEAR(analysis.original()[50], -120.0f + 0.25f * (kSilentDb + 120.0f), 0.01f);
    EXPECT_EQ(analysis.sampleRate(), 48000.0);

    engine.feedDemoInput(0.5);
    analysis.update(engine);
    const auto loudest = [](const std::vector<float>& v) {
        // The search starts at begin() + 1, so bin 0 is left out.
        return *std::max_element(v.begin() + 1, v.end());
    };
    EXPECT_GT(loudest(analysis.original()), -60.0f);
    EXPECT_GT(loudest(analysis.processed()), -60.0f);
}

}  // namespace
}  // namespace vmp::ui
