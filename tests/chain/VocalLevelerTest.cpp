#include "chain/VocalLeveler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace vmp {
namespace {

constexpr double kRate = 48000.0;
constexpr int kSecond = 48000;

// A steady tone whose mean square sits at levelDb, like a sustained vowel at that loudness.
class SteadyVoice {
  public:
    explicit SteadyVoice(float levelDb) : amplitude_(std::sqrt(2.0f) * std::pow(10.0f, levelDb / 20.0f)) {}
    float next() {
        const double phase = 2.0 * std::numbers::pi * 220.0 * static_cast<double>(n_++) / kRate;
        return amplitude_ * static_cast<float>(std::sin(phase));
    }

  private:
    float amplitude_;
    long n_ = 0;
};

VocalLeveler makeLeveler(bool enabled = true, float targetDb = -20.0f, float maxGainDb = 9.0f) {
    VocalLeveler leveler;
    leveler.prepare(kRate);
    ChainParams::Leveler p;
    p.enabled = enabled;
    p.targetDb = targetDb;
    p.maxGainDb = maxGainDb;
    leveler.configure(p);
    return leveler;
}

void run(VocalLeveler& leveler, SteadyVoice& voice, int samples, bool voiceActive) {
    for (int i = 0; i < samples; ++i) leveler.process(voice.next(), voiceActive);
}

// The level detector settles first without speech, so the gain then moves at its
// fixed rate: up 3 dB/s, down 6 dB/s, until it meets target − level.
TEST(VocalLeveler, MovesTowardsTargetAtItsRatesWhileVoiceIsActive) {
    struct Case {
        float levelDb;
        float afterOneSecondDb;
        float settledDb;
    };
    const Case cases[] = {
        {-30.0f, 3.0f, 9.0f},    // wants +10, limited to +9
        {-24.0f, 3.0f, 4.0f},    // still rising after one second
        {-17.0f, -3.0f, -3.0f},  // reached within half a second
        {-10.0f, -6.0f, -9.0f},  // wants −10, limited to −9
        {-20.0f, 0.0f, 0.0f},    // already on target
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.levelDb);
        VocalLeveler leveler = makeLeveler();
        SteadyVoice voice(c.levelDb);
        run(leveler, voice, 2 * kSecond, false);
        EXPECT_EQ(leveler.gainDb(), 0.0f);
        run(leveler, voice, kSecond, true);
        EXPECT_NEAR(leveler.gainDb(), c.afterOneSecondDb, 0.05f);
        run(leveler, voice, 4 * kSecond, true);
        EXPECT_NEAR(leveler.gainDb(), c.settledDb, 0.05f);
    }
}

TEST(VocalLeveler, AppliesItsGainToTheSample) {
    VocalLeveler leveler = makeLeveler();
    SteadyVoice voice(-30.0f);
    run(leveler, voice, 5 * kSecond, true);
    ASSERT_NEAR(leveler.gainDb(), 9.0f, 0.01f);
    const float x = 0.05f;
    const float y = leveler.process(x, true);
    EXPECT_NEAR(y, x * std::pow(10.0f, leveler.gainDb() / 20.0f), 1e-6f);
    EXPECT_NEAR(y, x * std::pow(10.0f, 9.0f / 20.0f), 1e-4f);
}

// A pause (no voice) with a very different level must not move the gain.
TEST(VocalLeveler, HoldsItsGainWhileNoVoiceIsDetected) {
    struct Case {
        float speechDb;
        float pauseDb;
        float heldDb;
    };
    const Case cases[] = {{-30.0f, 0.0f, 9.0f}, {-10.0f, -60.0f, -9.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speechDb);
        VocalLeveler leveler = makeLeveler();
        SteadyVoice speech(c.speechDb);
        run(leveler, speech, 5 * kSecond, true);
        ASSERT_NEAR(leveler.gainDb(), c.heldDb, 0.01f);
        SteadyVoice pause(c.pauseDb);
        run(leveler, pause, 3 * kSecond, false);
        EXPECT_NEAR(leveler.gainDb(), c.heldDb, 0.01f);
    }
}

TEST(VocalLeveler, NeverCorrectsBeyondMaxGain) {
    struct Case {
        float maxGainDb;
        float levelDb;
        float limitReachedDb;
    };
    const Case cases[] = {
        {9.0f, -70.0f, 9.0f}, {9.0f, 0.0f, -9.0f},  {3.0f, -70.0f, 3.0f},
        {3.0f, 0.0f, -3.0f},  {0.0f, -70.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.maxGainDb << " dB max, " << c.levelDb << " dB in");
        VocalLeveler leveler = makeLeveler(true, -20.0f, c.maxGainDb);
        SteadyVoice voice(c.levelDb);
        float largest = 0.0f;
        for (int i = 0; i < 10 * kSecond; ++i) {
            leveler.process(voice.next(), true);
            largest = std::max(largest, std::fabs(leveler.gainDb()));
        }
        EXPECT_LE(largest, c.maxGainDb + 1e-4f);
        EXPECT_NEAR(leveler.gainDb(), c.limitReachedDb, 0.01f);
    }
}

TEST(VocalLeveler, OffPassesInputUnchangedAndShowsNoCorrection) {
    VocalLeveler leveler = makeLeveler();
    SteadyVoice speech(-30.0f);
    run(leveler, speech, 5 * kSecond, true);
    ASSERT_GT(leveler.gainDb(), 8.0f);

    ChainParams::Leveler off;
    off.enabled = false;
    leveler.configure(off);
    for (int i = 0; i < 1000; ++i) {
        const float x = speech.next();
        ASSERT_EQ(leveler.process(x, true), x);
    }
    EXPECT_EQ(leveler.gainDb(), 0.0f);
}

// The level detector keeps listening while off: a loud voice switched on
// starts lowering at once instead of first boosting from an empty reading.
TEST(VocalLeveler, KeepsMeasuringTheLevelWhileOff) {
    VocalLeveler leveler = makeLeveler(false);
    SteadyVoice loud(-6.0f);
    run(leveler, loud, 2 * kSecond, true);

    ChainParams::Leveler on;
    on.enabled = true;
    leveler.configure(on);
    leveler.process(loud.next(), true);
    EXPECT_LT(leveler.gainDb(), 0.0f);
}

TEST(VocalLeveler, ResetClearsGainAndLevel) {
    VocalLeveler leveler = makeLeveler();
    SteadyVoice loud(-6.0f);
    run(leveler, loud, 2 * kSecond, true);
    ASSERT_LT(leveler.gainDb(), -8.0f);

    leveler.reset();
    EXPECT_EQ(leveler.gainDb(), 0.0f);
    // With the level reading cleared the first quiet sample asks for more gain, not less.
    leveler.process(0.01f, true);
    EXPECT_GT(leveler.gainDb(), 0.0f);
}

}  // namespace
}  // namespace vmp
