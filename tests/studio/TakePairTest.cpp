/*
 * Tests TakePair, which loads a processed take B and its original take A from disk, keeps A as
 * long as B at B's rate, and edits both in step, reporting each outcome as a returned message and
 * through the onTakesChanged and onModeChanged callbacks. The fixture marks the current thread as
 * the message thread, builds an AudioEngine and a TakePair bound to it, and counts both callbacks.
 * Takes are written as 32-bit float WAVs so their values read back exactly. Parameterised suites
 * cover original lengths and rates, peak levels, silence layouts, selections and loudness
 * differences; single tests cover unreadable and truncated files and re-rendering B.
 */
#include "studio/TakePair.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <ostream>
#include <vector>

#include "chain/Decibels.h"
#include "chain/RenderOffline.h"
#include "engine/AudioEngine.h"
#include "tests/chain/TestSignals.h"
#include "tests/support/TemporaryPath.h"

namespace vmp {
namespace {

// Distinct values, so the samples a cut keeps show by their first value.
std::vector<float> counting(size_t count) {
    std::vector<float> samples(count);
    // Steps of 1e-6 keep every value distinct up to 100000 samples (at most 0.1), so a kept range
    // shows by its first and last values.
    for (size_t i = 0; i < count; ++i) samples[i] = static_cast<float>(i) * 1e-6f;
    return samples;
}

// 32-bit float, so the takes read back exactly.
void writeTake(const juce::File& file, const std::vector<float>& samples, double rate) {
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer(
        wav.createWriterFor(file.createOutputStream().release(), rate, 1, 32, {}, 0));
    ASSERT_NE(writer, nullptr);
    const float* channels[] = {samples.data()};
    ASSERT_TRUE(writer->writeFromFloatArrays(channels, 1, static_cast<int>(samples.size())));
}

class TakePairTest : public ::testing::Test {
  protected:
    void SetUp() override {
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
        ASSERT_TRUE(folder_.createDirectory());
        engine_ = std::make_unique<AudioEngine>();
        pair_ = std::make_unique<TakePair>(*engine_);
        pair_->onTakesChanged = [this] { ++takesChanged_; };
        pair_->onModeChanged = [this] { ++modeChanged_; };
    }

    void TearDown() override {
        // The pair was built on a reference to the engine, so it is destroyed first and never
        // outlives it.
        pair_.reset();
        engine_.reset();
        folder_.deleteRecursively();
    }

    // Writes a pair (no original when a is empty) and loads it.
    juce::String load(const std::vector<float>& a, const std::vector<float>& b, double rate = 48000.0) {
        // Both files share the prefix "Aufnahme_1", which is how the original is found next to the
        // processed take.
        if (!a.empty()) writeTake(folder_.getChildFile("Aufnahme_1_original.wav"), a, rate);
        writeTake(processed(), b, rate);
        return pair_->load(processed());
    }

    juce::File processed() const { return folder_.getChildFile("Aufnahme_1_bearbeitet.wav"); }

    juce::File folder_ = test::uniqueTemporaryPath("vmp-takes");
    std::unique_ptr<AudioEngine> engine_;
    std::unique_ptr<TakePair> pair_;
    int takesChanged_ = 0;
    int modeChanged_ = 0;
};

struct LoadCase {
    const char* name;
    size_t originalLength;  // 0: no original file
    double originalRate;
    PlaybackSource mode;
    const char* message;
};

void PrintTo(const LoadCase& c, std::ostream* os) {
    *os << c.name;
}

class TakePairLoad : public TakePairTest, public ::testing::WithParamInterface<LoadCase> {};

// Take A always ends up as long as B, at B's rate.
TEST_P(TakePairLoad, MakesTakeAAsLongAsTakeB) {
    const LoadCase& c = GetParam();
    // B is 1000 samples at 44.1 kHz; the original is longer at 48 kHz, shorter at 44.1 kHz, or
    // absent.
    const std::vector<float> b(1000, 0.5f);
    const std::vector<float> original = counting(c.originalLength);
    if (!original.empty())
        writeTake(folder_.getChildFile("Aufnahme_1_original.wav"), original, c.originalRate);
    writeTake(processed(), b, 44100.0);

    EXPECT_EQ(pair_->load(processed()), juce::String::fromUTF8(c.message));
    EXPECT_EQ(pair_->takeB(), b);
    EXPECT_EQ(pair_->takeRate(), 44100.0);
    // A is the original's samples as stored, not resampled even when written at 48 kHz, then cut
    // or zero-padded to B's 1000; without an original, A is a copy of B. Example: the 600-sample
    // original keeps its 600 values followed by 400 zeros.
    std::vector<float> expectedA = original.empty() ? b : original;
    expectedA.resize(b.size(), 0.0f);
    EXPECT_EQ(pair_->takeA(), expectedA);
    // The expected original path is the same in every case, including the one where no such file
    // was written.
    EXPECT_EQ(pair_->originalFile(), folder_.getChildFile("Aufnahme_1_original.wav"));
    // With an original the pair starts in Live, otherwise in Processed, and the engine follows;
    // each callback fires exactly once per load.
    EXPECT_EQ(pair_->mode(), c.mode);
    EXPECT_EQ(engine_->playbackSource(), c.mode);
    EXPECT_EQ(takesChanged_, 1);
    EXPECT_EQ(modeChanged_, 1);
}

constexpr const char* kWithOriginal =
    "A = Original, B = gespeicherte Bearbeitung, Live = Original mit deinen aktuellen Einstellungen.";

INSTANTIATE_TEST_SUITE_P(
    Pairs, TakePairLoad,
    ::testing::Values(LoadCase{"OriginalLonger", 1500, 48000.0, PlaybackSource::Live, kWithOriginal},
                      LoadCase{"OriginalShorter", 600, 44100.0, PlaybackSource::Live, kWithOriginal},
                      LoadCase{"NoOriginal", 0, 44100.0, PlaybackSource::Processed,
                               "Zu dieser Datei gibt es keine Originalspur."}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

TEST_F(TakePairTest, AnUnreadableFileGivesEmptyTakesThatNoEditChanges) {
    // A text file is not audio: both takes stay empty, the rate falls back to 48 kHz, and every
    // edit returns an empty message without firing onTakesChanged.
    ASSERT_TRUE(processed().replaceWithText("no audio"));
    pair_->load(processed());
    EXPECT_TRUE(pair_->takeA().empty());
    EXPECT_TRUE(pair_->takeB().empty());
    EXPECT_EQ(pair_->takeRate(), 48000.0);
    const int changes = takesChanged_;
    EXPECT_EQ(pair_->normalise(), "");
    EXPECT_EQ(pair_->removeSilence(), "");
    EXPECT_EQ(pair_->trimToSelection(0.2, 0.4), "");
    EXPECT_EQ(pair_->rerenderB(defaultChainParams(), {}), "");
    EXPECT_EQ(takesChanged_, changes);
}

TEST_F(TakePairTest, ATakeCutShortLoadsWhatIsThereAndSaysSo) {
    load(counting(48000), counting(48000));
    const auto original = folder_.getChildFile("Aufnahme_1_original.wav");
    {
        juce::FileOutputStream out(original);
        // Four bytes per mono float frame, so cutting 32000 bytes drops the last 8000 frames while
        // the header still claims 48000.
        ASSERT_TRUE(out.setPosition(original.getSize() - 4 * 8000));  // 32-bit mono: 8000 frames fewer
        ASSERT_TRUE(out.truncate().wasOk());
    }
    EXPECT_EQ(pair_->load(processed()),
              juce::String::fromUTF8("Die Aufnahme ist unvollständig (Datei kürzer als angegeben) – nur der "
                                     "vorhandene Teil wurde geladen."));
    ASSERT_EQ(pair_->takeA().size(), 48000u) << "A is as long as B, as always";
    // The last frame still on disk is 39999; frame 40000 onward is padding.
    EXPECT_EQ(pair_->takeA()[39999], counting(48000)[39999]);
    EXPECT_EQ(pair_->takeA()[40000], 0.0f) << "the part that is missing stays silent, as for a short original";
}

struct NormaliseCase {
    const char* name;
    float peak;
    float gain;
};

void PrintTo(const NormaliseCase& c, std::ostream* os) {
    *os << c.name;
}

class TakePairNormalise : public TakePairTest, public ::testing::WithParamInterface<NormaliseCase> {};

TEST_P(TakePairNormalise, BringsBsPeakToMinusOneDbAndLeavesA) {
    // The gain is the -1 dBFS level over the peak: 0.8912509 / 0.5 = 1.7825018. A silent B has no
    // peak, so the gain stays 1 and nothing changes.
    const auto [name, peak, gain] = GetParam();
    const std::vector<float> a = counting(1000);
    std::vector<float> b(1000, 0.0f);
    b[300] = -peak;
    b[700] = peak / 4.0f;
    load(a, b);

    EXPECT_EQ(pair_->normalise(), "B auf -1 dBFS normalisiert.");
    EXPECT_EQ(pair_->takeA(), a);
    EXPECT_FLOAT_EQ(pair_->takeB()[300], -peak * gain);
    EXPECT_FLOAT_EQ(pair_->takeB()[700], peak / 4.0f * gain);
    // 998 untouched zeros, plus the two marked samples when the peak itself is 0.
    EXPECT_EQ(std::count(pair_->takeB().begin(), pair_->takeB().end(), 0.0f), 998 + (peak == 0.0f ? 2 : 0));
    const auto loudest = std::max_element(pair_->takeB().begin(), pair_->takeB().end(),
                                          [](float x, float y) { return std::abs(x) < std::abs(y); });
    EXPECT_EQ(std::abs(*loudest), peak == 0.0f ? 0.0f : 0.8912509f);
}

INSTANTIATE_TEST_SUITE_P(Peaks, TakePairNormalise,
                         ::testing::Values(NormaliseCase{"HalfScale", 0.5f, 1.7825018f},
                                           NormaliseCase{"Silent", 0.0f, 1.0f}),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

struct SilenceCase {
    const char* name;
    size_t length;
    std::vector<size_t> loud;  // samples at the threshold; everything else just below it
    size_t start;
    size_t stop;
};

void PrintTo(const SilenceCase& c, std::ostream* os) {
    *os << c.name;
}

class TakePairRemoveSilence : public TakePairTest, public ::testing::WithParamInterface<SilenceCase> {};

TEST_P(TakePairRemoveSilence, KeepsBsSoundWithATenthOfASecondOnEachSideInBothTakes) {
    const SilenceCase& c = GetParam();
    // Every sample sits at 0.99 of the -50 dB threshold except the marked ones, which are exactly
    // at it, with the sign alternating by index parity so only the magnitude decides.
    const float threshold = dbToGain(-50.0f);
    std::vector<float> b(c.length, 0.99f * threshold);
    for (size_t at : c.loud) b[at] = at % 2 == 0 ? threshold : -threshold;
    const std::vector<float> a = counting(c.length);
    // The pad is 4800 samples (0.1 s at 48 kHz) and the kept range runs from the first loud sample
    // minus the pad to the last plus the pad, inclusive, clamped to the take. Example: loud at
    // 10000 and 90000 keeps 5200 up to 94800, so the end is 94801.
    load(a, b);

    EXPECT_EQ(pair_->removeSilence(), "Stille entfernt (beide Spuren, bleiben synchron).");
    const auto from = static_cast<std::ptrdiff_t>(c.start);
    const auto to = static_cast<std::ptrdiff_t>(c.stop);
    EXPECT_EQ(pair_->takeA(), std::vector<float>(a.begin() + from, a.begin() + to));
    EXPECT_EQ(pair_->takeB(), std::vector<float>(b.begin() + from, b.begin() + to));
    // Two changes: one from load and one from the cut.
    EXPECT_EQ(takesChanged_, 2);
}

INSTANTIATE_TEST_SUITE_P(
    Signals, TakePairRemoveSilence,
    ::testing::Values(SilenceCase{"SoundInTheMiddle", 100000, {10000, 50000, 90000}, 5200, 94801},
                      SilenceCase{"SoundNearTheStart", 100000, {2000, 60001}, 0, 64802},
                      SilenceCase{"SoundNearTheEnd", 100000, {20000, 99899}, 15200, 100000},
                      SilenceCase{"NoSound", 100000, {}, 95200, 100000},
                      SilenceCase{"NoSoundShorterThanThePad", 3000, {}, 0, 3000}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

struct TrimCase {
    const char* name;
    double start;
    double end;
    size_t from;
    size_t to;  // from == to: the takes stay
    const char* message;
};

void PrintTo(const TrimCase& c, std::ostream* os) {
    *os << c.name;
}

class TakePairTrim : public TakePairTest, public ::testing::WithParamInterface<TrimCase> {};

TEST_P(TakePairTrim, CutsBothTakesToTheSelection) {
    const TrimCase& c = GetParam();
    const std::vector<float> a = counting(100000);
    // B is A reversed, so a wrong cut of B cannot match by accident.
    std::vector<float> b = a;
    std::reverse(b.begin(), b.end());
    load(a, b);

    // Selections are fractions of the take: 0.25 to 0.5 of 100000 cuts 25000 to 50000. Equal ends
    // ask for a selection, and 30000.1 to 30000.5 spans less than a sample, so both leave the
    // takes unchanged; ends beyond 0 and 1 clamp to the whole take and still count as a cut.
    EXPECT_EQ(pair_->trimToSelection(c.start, c.end), juce::String::fromUTF8(c.message));
    const bool cut = c.from != c.to;
    const auto from = static_cast<std::ptrdiff_t>(cut ? c.from : 0);
    const auto to = static_cast<std::ptrdiff_t>(cut ? c.to : a.size());
    EXPECT_EQ(pair_->takeA(), std::vector<float>(a.begin() + from, a.begin() + to));
    EXPECT_EQ(pair_->takeB(), std::vector<float>(b.begin() + from, b.begin() + to));
    // A cut fires onTakesChanged once more after load; a refused selection does not.
    EXPECT_EQ(takesChanged_, cut ? 2 : 1);
}

INSTANTIATE_TEST_SUITE_P(
    Selections, TakePairTrim,
    ::testing::Values(
        TrimCase{"Quarter", 0.25, 0.5, 25000, 50000, "Auf Auswahl zugeschnitten (beide Spuren)."},
        TrimCase{"NothingSelected", 0.3, 0.3, 0, 0,
                 "Bitte zuerst einen Bereich in der Wellenform markieren (ziehen)."},
        TrimCase{"ShorterThanASample", 0.300001, 0.300005, 0, 0, ""},
        TrimCase{"BeyondTheEnds", -0.5, 1.5, 0, 100000, "Auf Auswahl zugeschnitten (beide Spuren)."}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

// B comes from A as the live chain would make it: the stored parameters with
// their macros applied, and the stored noise profile.
TEST_F(TakePairTest, RerenderComputesBFromAWithTheEffectiveParametersAndTheNoiseProfile) {
    std::vector<float> a(48000);
    for (size_t i = 0; i < a.size(); ++i) a[i] = 0.1f * std::sin(0.07f * static_cast<float>(i));
    load(a, std::vector<float>(a.size(), 0.0f));
    // A byte snapshot of every file before the re-render; the loop at the end proves the re-render
    // changes nothing on disk.
    const auto files = folder_.findChildFiles(juce::File::findFiles, false);
    std::vector<juce::MemoryBlock> before(static_cast<size_t>(files.size()));
    for (int i = 0; i < files.size(); ++i) files[i].loadFileAsData(before[static_cast<size_t>(i)]);
    ChainParams stored = test::allStagesOff();
    stored.noise.level = 2;
    stored.noise.engine = 0;  // the classic filter, which starts from the profile
    stored.limiter.enabled = true;
    // A non-zero output macro makes the effective parameters differ from the stored ones, so the
    // first two checks below can tell them apart.
    stored.macros.output = 20.0f;
    const std::vector<float> quietRoom(257, 1e-9f);
    const ChainParams effective = applyMacros(stored, macroValues(stored));

    EXPECT_EQ(pair_->rerenderB(stored, quietRoom),
              juce::String::fromUTF8("B wurde aus dem Original mit den aktuellen Einstellungen neu berechnet "
                                     "(über \"Export\" speichern)."));
    // B must equal the render with the macro-applied parameters and the profile, and differ from
    // the stored parameters and from a render without the profile.
    EXPECT_EQ(pair_->takeB(), renderOffline(effective, a, 48000.0, quietRoom));
    EXPECT_NE(pair_->takeB(), renderOffline(stored, a, 48000.0, quietRoom));
    EXPECT_NE(pair_->takeB(), renderOffline(effective, a, 48000.0));
    EXPECT_EQ(pair_->takeA(), a);
    // The load started in Live because an original exists; after the re-render the pair plays B.
    EXPECT_EQ(pair_->mode(), PlaybackSource::Processed);
    for (int i = 0; i < files.size(); ++i) {
        juce::MemoryBlock after;
        files[i].loadFileAsData(after);
        EXPECT_TRUE(after == before[static_cast<size_t>(i)]) << files[i].getFileName();
    }
}

struct LoudnessCase {
    const char* name;
    float bOverADb;
    float originalGain;
};

void PrintTo(const LoudnessCase& c, std::ostream* os) {
    *os << c.name;
}

class TakePairLoudness : public TakePairTest, public ::testing::WithParamInterface<LoudnessCase> {};

// Matching is on from the start; B always plays at unity.
TEST_P(TakePairLoudness, APlaysAsLoudAsBWithinThirtyDecibels) {
    const LoudnessCase& c = GetParam();
    // B is A scaled by bOverADb, so the matching gain for A is that same level as a gain: 6 dB
    // gives 1.9953, 40 dB gives 31.6228 and -40 dB gives 0.031623, checked to a relative 1e-4.
    const std::vector<float> a = test::whiteNoise(4800, 0.01, 7);
    std::vector<float> b = a;
    for (float& s : b) s *= dbToGain(c.bOverADb);
    load(a, b);
    EXPECT_TRUE(pair_->isLoudnessMatched());
    EXPECT_NEAR(pair_->originalGain(), c.originalGain, c.originalGain * 1e-4f);

    pair_->setLoudnessMatched(false);
    // Matching off puts A back at unity; switching it on restores the same gain without reloading.
    EXPECT_EQ(pair_->originalGain(), 1.0f);
    pair_->setLoudnessMatched(true);
    EXPECT_NEAR(pair_->originalGain(), c.originalGain, c.originalGain * 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Levels, TakePairLoudness,
                         ::testing::Values(LoudnessCase{"BLouder", 6.0f, 1.9953f},
                                           LoudnessCase{"BMuchLouder", 40.0f, 31.6228f},
                                           LoudnessCase{"BMuchQuieter", -40.0f, 0.031623f}),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

}  // namespace
}  // namespace vmp
