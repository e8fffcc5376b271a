#include "chain/Compressor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace vmp {
namespace {

constexpr double kRate = 48000.0;

float coefficientFor(double ms) {
    return static_cast<float>(std::exp(-1.0 / (ms * 0.001 * kRate)));
}
float dbToLinear(double db) {
    return static_cast<float>(std::pow(10.0, db / 20.0));
}

ChainParams::Comp compParams(int style) {
    ChainParams::Comp p;  // threshold -22 dB, 3:1, attack 8 ms, release 120 ms, knee 6 dB
    p.style = style;
    p.makeupDb = 0.0f;
    return p;
}

Compressor preparedCompressor(const ChainParams::Comp& p) {
    Compressor compressor;
    compressor.configure(p);
    compressor.prepare(kRate);
    return compressor;
}

struct CurveCase {
    float levelDb, thresholdDb, ratio, kneeDb;
    float expectedDb;
};

TEST(CompressorCurve, LeavesQuietLevelsAndBendsThroughTheKnee) {
    const CurveCase cases[] = {
        {-30, -22, 3, 6, -30.0f},                                // below the knee
        {-27, -22, 3, 6, -27.0f},                                // below, within one knee width
        {-25, -22, 3, 6, -25.0f},                                // knee starts without a step
        {-22, -22, 3, 6, -22.5f},                                // threshold, middle of the knee
        {-20, -22, 3, 6, -20.0f - 2.0f / 3.0f * 25.0f / 12.0f},  // upper half of the knee
        {-19, -22, 3, 6, -21.0f},                                // knee meets the ratio line
        {-10, -22, 3, 6, -18.0f},                                // above the knee
        {0, -22, 20, 6, -20.9f},
        {-22, -22, 3, 0, -22.0f},     // hard knee
        {-10, -22, 3, -4, -18.0f},    // negative knee acts as a hard knee
        {-10, -22, 0.5f, 6, -10.0f},  // ratios below 1 act as 1:1
    };
    for (const CurveCase& c : cases) {
        EXPECT_NEAR(compressorCurve(c.levelDb, c.thresholdDb, c.ratio, c.kneeDb), c.expectedDb, 1e-4f)
            << c.levelDb << " dB into " << c.thresholdDb << " dB, " << c.ratio << ":1, knee " << c.kneeDb;
    }
}

TEST(CompressorCurve, AutoMakeupRestoresSeventyPercentOfTheSpeechLevelReduction) {
    const struct {
        float thresholdDb, ratio, kneeDb, expectedDb;
    } cases[] = {
        {-22, 3, 6, 0.7f * 16.0f / 3.0f},  // -14 dB is reduced by 5.333 dB: 3.733 dB
        {-17, 3, 6, 1.4f},                 // -14 dB sits on the top edge of the knee
        {-10, 3, 6, 0.0f},                 // -14 dB is not reduced
        {-60, 20, 0, 18.0f},               // at most 18 dB
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(autoMakeupDb(c.thresholdDb, c.ratio, c.kneeDb), c.expectedDb, 1e-4f)
            << c.thresholdDb << " dB, " << c.ratio << ":1, knee " << c.kneeDb;
    }
}

struct StyleCase {
    int style;
    float attackMs, releaseMs;  // what the style sets
    double attackUsed, releaseUsed, slowReleaseUsed;
    bool rms;
    float drive;
    bool programRelease;
    float kneeDb;  // set
    float kneeUsed;
};

TEST(Compressor, StylesSetDetectorTimingDriveAndKnee) {
    const StyleCase cases[] = {
        {0, 8, 120, 8, 120, 480, true, 0.0f, false, 6, 6},
        {1, 8, 120, 8, 120, 480, true, 0.04f, false, 6, 6},
        {2, 8, 120, 8, 120, 480, false, 0.0f, false, 6, 6},
        {3, 8, 120, 2, 72, 288, false, 0.12f, false, 6, 6},  // a quarter of the attack, 60 % release
        {4, 8, 120, 16, 120, 480, true, 0.03f, true, 6, 6},
        {5, 8, 120, 8, 120, 480, true, 0.1f, false, 6, 10},  // knee at least 10 dB
        {5, 8, 120, 8, 120, 480, true, 0.1f, false, 14, 14},
        {2, 0.01f, 1, 0.05, 5, 5, false, 0.0f, false, 6, 6},  // shortest attack and release
        // Limits apply after the style, each on its own: 4 · 2.4 ms is above 5 ms.
        {3, 0.1f, 4, 0.05, 5, 9.6, false, 0.12f, false, 6, 6},
    };
    for (const StyleCase& c : cases) {
        ChainParams::Comp p = compParams(c.style);
        p.attackMs = c.attackMs;
        p.releaseMs = c.releaseMs;
        p.kneeDb = c.kneeDb;
        const Compressor compressor = preparedCompressor(p);
        SCOPED_TRACE(testing::Message() << "style " << c.style << ", attack " << c.attackMs << ", release "
                                        << c.releaseMs << ", knee " << c.kneeDb);
        EXPECT_FLOAT_EQ(compressor.attackCoefficient(), coefficientFor(c.attackUsed));
        EXPECT_FLOAT_EQ(compressor.releaseCoefficient(), coefficientFor(c.releaseUsed));
        EXPECT_FLOAT_EQ(compressor.slowReleaseCoefficient(), coefficientFor(c.slowReleaseUsed));
        EXPECT_EQ(compressor.rmsDetector(), c.rms);
        EXPECT_FLOAT_EQ(compressor.drive(), c.drive);
        EXPECT_EQ(compressor.programRelease(), c.programRelease);
        EXPECT_FLOAT_EQ(compressor.kneeDb(), c.kneeUsed);
    }
}

// With the peak detector a DC step gives a constant target at once, so the
// distance to it must shrink by the attack coefficient every sample.
TEST(Compressor, AttackApproachesTheTargetWithTheStyleTimeConstant) {
    const struct {
        int style;
        double attackMs;
    } cases[] = {{2, 8.0}, {3, 2.0}};
    for (const auto& c : cases) {
        Compressor compressor = preparedCompressor(compParams(c.style));
        const float target = -22.0f / 1.5f;  // 0 dB in, -22 + 22/3 dB out
        float previous = 0.0f;
        for (int i = 0; i < 20; ++i) {
            compressor.process(1.0f);
            const float now = compressor.reductionDb();
            EXPECT_NEAR((now - target) / (previous - target), coefficientFor(c.attackMs), 2e-5f)
                << "style " << c.style << " sample " << i;
            previous = now;
        }
    }
}

// After heavy reduction the input stops; once the detector has fallen below the
// knee the target is 0 and the reduction must shrink by the release coefficient.
TEST(Compressor, ReleaseUsesTheStyleTimeConstantAndSlowsDownWhenDeep) {
    const struct {
        int style;
        float fromDb;      // observe the first release step at or above this reduction
        double releaseMs;  // expected time constant there
    } cases[] = {
        {0, -40.0f, 120.0}, {2, -40.0f, 120.0},
        {3, -40.0f, 72.0},  {4, -40.0f, 480.0},  // 10 dB or more: four times the release
        {4, -5.0f, 0.0},                         // halfway: between the two coefficients
    };
    for (const auto& c : cases) {
        ChainParams::Comp p = compParams(c.style);
        p.thresholdDb = -40.0f;
        p.ratio = 20.0f;
        Compressor compressor = preparedCompressor(p);
        for (int i = 0; i < 24000; ++i) compressor.process(1.0f);
        ASSERT_LT(compressor.reductionDb(), -35.0f);
        for (int i = 0; i < 4800; ++i) compressor.process(0.0f);  // detector falls below the knee
        while (compressor.reductionDb() < c.fromDb) compressor.process(0.0f);
        const float before = compressor.reductionDb();
        ASSERT_LT(before, -1.0f);
        compressor.process(0.0f);
        float expected = coefficientFor(c.releaseMs);
        if (c.releaseMs == 0.0) {
            const float depth = std::min(-before / 10.0f, 1.0f);
            expected = coefficientFor(120.0) + depth * (coefficientFor(480.0) - coefficientFor(120.0));
            ASSERT_LT(depth, 0.6f);
            ASSERT_GT(depth, 0.4f);
        }
        EXPECT_NEAR(compressor.reductionDb() / before, expected, 1e-6f)
            << "style " << c.style << " at " << before << " dB";
    }
}

struct SteadyCase {
    int style;
    bool sine;  // else DC
    float levelDb;
    float expectedReductionDb;
};

// The RMS detector reads a sine at its peak level (+3 dB over its power), the
// peak detector reads DC directly; either way the settled reduction follows the
// curve with the style's knee.
TEST(Compressor, SteadyToneSettlesOnTheCurve) {
    const SteadyCase cases[] = {
        {0, true, -40.0f, 0.0f},
        {0, true, -22.0f, -0.5f},
        {0, true, -10.0f, -8.0f},
        {4, true, -4.0f, -12.0f},
        {5, true, -22.0f, -2.0f / 3.0f * 25.0f / 20.0f},  // knee widened to 10 dB
        {2, false, -10.0f, -8.0f},
        {2, false, 0.0f, -22.0f / 1.5f},
        {3, false, -16.0f, -4.0f},
    };
    for (const SteadyCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << c.style << (c.sine ? " sine " : " DC ") << c.levelDb);
        Compressor compressor = preparedCompressor(compParams(c.style));
        const float amplitude = dbToLinear(c.levelDb);
        const auto input = [&](int i) {
            return c.sine
                       ? amplitude * static_cast<float>(std::sin(2.0 * std::numbers::pi * 1000.0 * i / kRate))
                       : amplitude;
        };
        const int settle = 96000, measure = 4800;
        double sum = 0.0;
        float y = 0.0f;
        for (int i = 0; i < settle + measure; ++i) {
            y = compressor.process(input(i));
            if (i >= settle) sum += compressor.reductionDb();
        }
        EXPECT_NEAR(sum / measure, c.expectedReductionDb, 0.1);
        if (!c.sine && c.style == 2) {  // no drive: the reduction is exactly the gain applied
            EXPECT_NEAR(y, amplitude * dbToLinear(compressor.reductionDb()), 1e-6f);
        }
    }
}

// Quiet input passes the curve untouched, so the output shows the make-up gain alone.
TEST(Compressor, MakeupGainIsClampedAndAutoMakeupUsesTheSetKnee) {
    const struct {
        int style;
        bool autoMakeup;
        float makeupDb, thresholdDb;
        float expectedDb;
    } cases[] = {
        {2, false, 3.0f, -22.0f, 3.0f},
        {2, false, 30.0f, -22.0f, 24.0f},
        {2, false, -20.0f, -22.0f, -12.0f},
        {2, true, 3.0f, -22.0f, 0.7f * 16.0f / 3.0f},
        {2, true, 3.0f, -17.0f, 1.4f},
        {5, true, 3.0f, -17.0f, 1.4f},  // not the 1.493 dB its 10 dB knee would give
    };
    for (const auto& c : cases) {
        ChainParams::Comp p = compParams(c.style);
        p.autoMakeup = c.autoMakeup;
        p.makeupDb = c.makeupDb;
        p.thresholdDb = c.thresholdDb;
        Compressor compressor = preparedCompressor(p);
        const float x = 1e-3f;
        const float y = compressor.process(x);
        EXPECT_NEAR(20.0f * std::log10(y / x), c.expectedDb, 1e-3f)
            << "style " << c.style << ", auto " << c.autoMakeup << ", make-up " << c.makeupDb;
    }
}

// Without reduction the output is the soft saturation of each style's drive:
// y + (tanh(k·y)/k − y)·h with h = 2·drive, k = 1 + h.
TEST(Compressor, DriveAddsTheStyleSaturation) {
    const struct {
        int style;
        double drive;
    } cases[] = {{0, 0.0}, {1, 0.04}, {2, 0.0}, {3, 0.12}, {4, 0.03}, {5, 0.1}};
    for (const auto& c : cases) {
        ChainParams::Comp p = compParams(c.style);
        p.thresholdDb = 0.0f;
        p.kneeDb = 0.0f;
        for (const float x : {0.5f, -0.8f}) {
            Compressor compressor = preparedCompressor(p);
            const double h = 2.0 * c.drive, k = 1.0 + h;
            const double expected = x + (std::tanh(k * x) / k - x) * h;
            EXPECT_NEAR(compressor.process(x), expected, 1e-6) << "style " << c.style << ", x " << x;
            EXPECT_EQ(compressor.reductionDb(), 0.0f);
        }
    }
}

TEST(Compressor, OffPassesInputAndShowsNoReduction) {
    ChainParams::Comp p = compParams(3);
    p.makeupDb = 6.0f;
    Compressor compressor = preparedCompressor(p);
    for (int i = 0; i < 4800; ++i) compressor.process(0.9f);
    ASSERT_LT(compressor.reductionDb(), -5.0f);

    p.enabled = false;
    compressor.configure(p);
    for (const float x : {0.9f, -0.3f, 1.7f, 1e-6f, 0.0f}) {
        EXPECT_EQ(compressor.process(x), x);
        EXPECT_EQ(compressor.reductionDb(), 0.0f);
    }
}

TEST(Compressor, ResetForgetsDetectorAndReduction) {
    Compressor compressor = preparedCompressor(compParams(0));  // RMS detector
    for (int i = 0; i < 4800; ++i) compressor.process(0.9f);
    ASSERT_LT(compressor.reductionDb(), -5.0f);

    compressor.reset();
    EXPECT_EQ(compressor.reductionDb(), 0.0f);
    // A stale detector would still read the loud level and reduce this quiet sample.
    EXPECT_EQ(compressor.process(0.01f), 0.01f);
    EXPECT_EQ(compressor.reductionDb(), 0.0f);
}

}  // namespace
}  // namespace vmp
