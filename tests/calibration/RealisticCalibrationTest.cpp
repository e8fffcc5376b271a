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
#include "tests/support/TestTones.h"

namespace vmp {
namespace {

using namespace test;

const char* const kText =
    "Guten Tag. Ich lese diesen Text in normaler Lautstärke vor, damit das Programm mein Mikrofon "
    "kennenlernt. "
    "Die Sonne scheint, der Wind weht leise über das Feld, und in der Ferne bellt ein Hund. "
    "Sechs Schweizer Schwimmer schwammen schnell zum Steg. Zwei Zwerge zählen zehn Zwetschgen.";

// The text spoken by espeak-ng, at 48 kHz, with its peak at -6 dBFS.
std::vector<float> spokenVoice(const juce::File& folder) {
    const auto raw = folder.getChildFile("voice22k.wav");
    const auto resampled = folder.getChildFile("voice48k.wav");
    juce::ChildProcess speak, convert;
    if (!speak.start(juce::StringArray{"espeak-ng", "-v", "de", "-s", "140", "-w", raw.getFullPathName(),
                                       juce::String::fromUTF8(kText)}) ||
        !speak.waitForProcessToFinish(30000) ||
        !convert.start(
            juce::StringArray{"sox", raw.getFullPathName(), "-r", "48000", resampled.getFullPathName()}) ||
        !convert.waitForProcessToFinish(30000))
        return {};
    double rate = 0.0;
    auto voice = readWavChannel(resampled, rate);
    if (rate != kTakeRate) return {};
    const double factor = std::pow(10.0, (-6.0 - peakDb(voice)) / 20.0);
    for (float& s : voice) s = static_cast<float>(s * factor);
    return voice;
}

// Noise with more low than high end, as rooms have.
std::vector<float> room(std::size_t count, double db, unsigned seed, bool hum) {
    auto noise = whiteNoise(count, 1.0, seed);
    float state = 0.0f;
    for (float& s : noise) s = state = 0.7f * state + 0.3f * s;
    scaleToRmsDb(noise, db);
    if (hum)
        for (int harmonic = 1; harmonic <= 3; ++harmonic) addSine(noise, 50.0 * harmonic, 0.002 / harmonic);
    return noise;
}

class RealisticCalibration : public ::testing::TestWithParam<bool> {
  protected:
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
    static std::vector<float>* voice_;
};

std::vector<float>* RealisticCalibration::voice_ = nullptr;

TEST_P(RealisticCalibration, DerivedSettingsFollowTheMeasurements) {
    const bool hum = GetParam();
    ASSERT_GT(voice_->size(), seconds(12.0))
        << "espeak-ng and sox are needed (scripts/setup.sh installs them)";
    const auto silence = room(seconds(5.0), -62.0, 1, hum);
    const auto normal = mixed(*voice_, room(voice_->size(), -62.0, 2, hum));
    std::vector<float> loud(*voice_);
    for (float& s : loud) s *= 1.5f;
    loud = mixed(loud, room(loud.size(), -62.0, 3, hum));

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
    const double humPower = hum ? (0.002 * 0.002 + 0.001 * 0.001 + std::pow(0.002 / 3.0, 2.0)) / 2.0 : 0.0;
    EXPECT_NEAR(r.noiseFloorDb, 10.0 * std::log10(std::pow(10.0, -6.2) + humPower), 0.5);
    EXPECT_GT(r.voicedRatio, 0.4f);
    EXPECT_EQ(r.humDetected, hum);
    const ChainParams& p = r.params;

    const float gain = std::clamp(
        std::min(3.0f - std::max(r.speechPeakDb, r.loudPeakDb), -20.0f - r.speechLevelDb), -12.0f, 24.0f);
    EXPECT_FLOAT_EQ(r.gainDb, gain);
    EXPECT_FLOAT_EQ(p.input.gainDb, gain);

    int level = r.snrDb > 40.0f ? 1 : (r.snrDb > 25.0f ? 2 : 3);
    if (r.transientNoise && level == 1) level = 2;
    EXPECT_GE(p.noise.level, level);
    EXPECT_LE(p.noise.level, std::min(level + 2, 3));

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

    const float highPass = r.lowRumble ? 100.0f : (r.bassRelDb > 6.0f || r.bandLimited ? 90.0f : 75.0f);
    EXPECT_EQ(p.highPass.freq, highPass);
    EXPECT_EQ(p.hum.enabled, hum);
    if (hum) {
        EXPECT_EQ(p.hum.baseFreq, 50.0f);
    }

    EXPECT_LE(r.deviationAfterDb, r.deviationBeforeDb);
    for (const EqBand& band : p.eq.band) {
        EXPECT_NEAR(band.gainDb * 10.0f, std::round(band.gainDb * 10.0f), 1e-3f);
        EXPECT_LE(std::fabs(band.gainDb), band.type == static_cast<int>(EqBandType::Bell) ? 6.0f : 5.0f);
        if (band.freq > 0.85f * r.bandwidthHz) {
            EXPECT_LE(band.gainDb, 0.0f);
        }
    }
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
