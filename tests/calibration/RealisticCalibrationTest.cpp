// The whole analysis on takes that sound like a calibration: a synthetic
// voice (espeak-ng) at a known level in a room with known noise, and a
// second room with mains hum. The derived settings must follow their rules
// from the measured values.
#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <chrono>

#include "calibration/CalibrationReport.h"
#include "chain/RenderOffline.h"
#include "tests/calibration/CalibrationTakes.h"
#include "tests/support/SpokenTakes.h"

namespace vmp {
namespace {

using namespace test;

// The parameter says whether the room noise carries mains hum. Both instantiations share one
// synthesized voice.
class RealisticCalibration : public ::testing::TestWithParam<bool> {
  protected:
    // Synthesizes the voice once per suite into a temporary folder and keeps only the samples. The
    // folder can then be deleted at once, and both rooms reuse the same voice.
    static void SetUpTestSuite() {
        const auto folder = juce::File::createTempFile("vmp-voice");
        folder.createDirectory();
        voice_ = new std::vector<float>(spokenVoice(folder));
        folder.deleteRecursively();
    }
    static void TearDownTestSuite() {
        delete voice_;
        voice_ = nullptr;
    }
    // Heap-owned by the suite: allocated in SetUpTestSuite, then deleted and set back to null in
    // TearDownTestSuite.
    static std::vector<float>* voice_;
};

std::vector<float>* RealisticCalibration::voice_ = nullptr;

TEST_P(RealisticCalibration, DerivedSettingsFollowTheMeasurements) {
    const bool hum = GetParam();
    // The voice must be longer than 12 s; otherwise synthesis did not work, and the message names
    // the tools it needs.
    ASSERT_GT(voice_->size(), seconds(12.0))
        << "espeak-ng and sox are needed (scripts/setup.sh installs them)";
    const auto silence = roomNoise(seconds(5.0), -62.0, 1, hum);
    const auto normal = mixed(*voice_, roomNoise(voice_->size(), -62.0, 2, hum));
    // The loud take is the same voice scaled by 1.5, about 3.5 dB louder, with noise of its own.
    // Silence, normal and loud each pass a different third argument to roomNoise.
    std::vector<float> loud(*voice_);
    for (float& s : loud) s *= 1.5f;
    loud = mixed(loud, roomNoise(loud.size(), -62.0, 3, hum));

    // Elapsed time is only printed, never asserted.
    const auto start = std::chrono::steady_clock::now();
    const CalibrationReport r = analyzeCalibration(silence, normal, loud, kTakeRate, defaultChainParams());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::cout << "analysis of "
              << static_cast<double>(silence.size() + normal.size() + loud.size()) / kTakeRate
              << " s of takes: " << seconds << " s\n";
    for (const auto& note : r.notes) std::cout << "  " << note << "\n";

    ASSERT_TRUE(r.valid);
    EXPECT_TRUE(
        r.notes.at(0).starts_with("Grundrauschen " + reportNumber(r.noiseFloorDb) + " dBFS, Sprache "));
    EXPECT_EQ(r.notes.at(1), "Erkannt: " + r.micClass + ".");
    // roomNoiseLevelDb gives the floor the generated noise should measure at, with or without hum.
    EXPECT_NEAR(r.noiseFloorDb, roomNoiseLevelDb(-62.0, hum), 0.5);
    EXPECT_GT(r.voicedRatio, 0.4f);
    EXPECT_EQ(r.humDetected, hum);
    const ChainParams& p = r.params;

    // Gain rule: take the smaller of two amounts, leaving 3 dB below full scale above the highest
    // peak or bringing speech to -20 dB, then clamp to -12..24. Example: peaks at -9 dB and speech
    // at -32 dB give min(12, 12) = 12 dB.
    const float gain = std::clamp(
        std::min(3.0f - std::max(r.speechPeakDb, r.loudPeakDb), -20.0f - r.speechLevelDb), -12.0f, 24.0f);
    EXPECT_FLOAT_EQ(r.gainDb, gain);
    EXPECT_FLOAT_EQ(p.input.gainDb, gain);

    // An SNR above 40 dB asks for level 1, above 25 dB for level 2, and otherwise level 3. The
    // derived level may be up to two steps higher but not above 3. Example: 30 dB SNR accepts 2 or
    // 3.
    int level = r.snrDb > 40.0f ? 1 : (r.snrDb > 25.0f ? 2 : 3);
    if (r.transientNoise && level == 1) level = 2;
    EXPECT_GE(p.noise.level, level);
    EXPECT_LE(p.noise.level, std::min(level + 2, 3));

    // Noise floor and speech level after the input gain. Example outside mode 1: n = -50 and s =
    // -20 give min(-32.5, -42) = -42 dB.
    const float n = r.noiseFloorDb + gain, s = r.speechLevelDb + gain;
    EXPECT_TRUE(p.gate.enabled);
    EXPECT_EQ(p.gate.holdMs, 250.0f);
    EXPECT_EQ(p.gate.rangeDb, 90.0f);
    if (p.gate.mode == 1) {
        EXPECT_GE(p.gate.thresholdDb, n + 7.0f);
        EXPECT_LE(p.gate.thresholdDb, s - 14.0f);
    } else {
        EXPECT_FLOAT_EQ(p.gate.thresholdDb, std::min(s - 12.5f, n + 8.0f));
    }

    // Rumble wins with 100 Hz. Otherwise strong bass (over 6 dB) or a band-limited take gives 90
    // Hz, and anything else gives 75 Hz.
    const float highPass = r.lowRumble ? 100.0f : (r.bassRelDb > 6.0f || r.bandLimited ? 90.0f : 75.0f);
    EXPECT_EQ(p.highPass.freq, highPass);
    EXPECT_EQ(p.hum.enabled, hum);
    if (hum) {
        EXPECT_EQ(p.hum.baseFreq, 50.0f);
    }

    EXPECT_LE(r.deviationAfterDb, r.deviationBeforeDb);
    // EQ bands: gains sit on a 0.1 dB grid, bells stay within ±6 dB and other types within ±5 dB.
    // No band above 85 % of the measured bandwidth may boost.
    for (const EqBand& band : p.eq.band) {
        EXPECT_NEAR(band.gainDb * 10.0f, std::round(band.gainDb * 10.0f), 1e-3f);
        EXPECT_LE(std::fabs(band.gainDb), band.type == static_cast<int>(EqBandType::Bell) ? 6.0f : 5.0f);
        if (band.freq > 0.85f * r.bandwidthHz) {
            EXPECT_LE(band.gainDb, 0.0f);
        }
    }
    // The compressor threshold sits 2 dB above the gained speech level, clamped to -40..-8 dB.
    EXPECT_EQ(p.comp.thresholdDb, std::min(std::max(s + 2.0f, -40.0f), -8.0f));
    EXPECT_TRUE(p.limiter.enabled);
    EXPECT_EQ(p.limiter.ceilingDb, -1.0f);
    EXPECT_EQ(r.noiseProfile.empty(), false);
    EXPECT_EQ(r.profileAfter.size(), 22u);
}

INSTANTIATE_TEST_SUITE_P(Rooms, RealisticCalibration, ::testing::Values(false, true),
                         [](const auto& room) { return room.param ? "WithHum" : "Quiet"; });

}  // namespace
}  // namespace vmp
