#include "chain/LookaheadLimiter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <numbers>
#include <vector>

namespace vmp {
namespace {

constexpr double kRate = 48000.0;
constexpr double kChainMaxLookaheadMs = 5.0;

// Small deterministic generator, independent of the standard library's distributions.
class Lcg {
  public:
    explicit Lcg(std::uint64_t seed) : state_(seed) {}
    double uniform() {  // [0, 1)
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(state_ >> 11) * 0x1.0p-53;
    }
    float between(double lo, double hi) { return static_cast<float>(lo + (hi - lo) * uniform()); }

  private:
    std::uint64_t state_;
};

ChainParams::Limiter limiterParams(float ceilingDb, float lookaheadMs, bool enabled = true) {
    ChainParams::Limiter p;
    p.enabled = enabled;
    p.ceilingDb = ceilingDb;
    p.lookaheadMs = lookaheadMs;
    return p;
}

LookaheadLimiter preparedLimiter(const ChainParams::Limiter& p, double rate = kRate) {
    LookaheadLimiter limiter;
    limiter.configure(p);
    limiter.prepare(rate, kChainMaxLookaheadMs);
    return limiter;
}

struct GeometryCase {
    double rate, maxLookaheadMs;
    float lookaheadMs;
    bool enabled;
    int maxL, L, latency;
};

TEST(LookaheadLimiter, SizesRingAndLookaheadFromTheRate) {
    const GeometryCase cases[] = {
        {48000, 5.0, 1.5f, true, 241, 72, 71},    {48000, 5.0, 5.0f, true, 241, 240, 239},
        {48000, 5.0, 20.0f, true, 241, 241, 240},  // clamped to the ring
        {48000, 5.0, 0.0f, true, 241, 1, 0},       // at least one sample, no delay
        {48000, 5.0, 1.5f, false, 241, 72, 0},     // off adds no latency
        {44100, 5.0, 1.5f, true, 222, 66, 65},     // 220.5 rounds up; 66.15 to nearest
        {44100, 5.0, 1.0f, true, 222, 44, 43},    {48000, 5.0, 0.52f, true, 241, 25, 24},  // 24.96 rounds up
        {32000, 5.0, 0.078125f, true, 161, 3, 2},  // 2.5: halves away from zero
        {48000, 0.0, 1.5f, true, 2, 2, 1},         // the ring never shrinks below two
    };
    for (const GeometryCase& c : cases) {
        LookaheadLimiter limiter;
        limiter.configure(limiterParams(-1.0f, c.lookaheadMs, c.enabled));
        limiter.prepare(c.rate, c.maxLookaheadMs);
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, max " << c.maxLookaheadMs << " ms, "
                                        << c.lookaheadMs << " ms, on " << c.enabled);
        EXPECT_EQ(limiter.maxLookaheadSamples(), c.maxL);
        EXPECT_EQ(limiter.lookaheadSamples(), c.L);
        EXPECT_EQ(limiter.latencySamples(), c.latency);
    }
}

TEST(LookaheadLimiter, QuietSignalIsDelayedByItsLatencyUnchanged) {
    const struct {
        double rate;
        float lookaheadMs;
    } cases[] = {{48000, 1.5f}, {48000, 5.0f}, {48000, 0.0f}, {44100, 2.3f}};
    for (const auto& c : cases) {
        LookaheadLimiter limiter = preparedLimiter(limiterParams(-1.0f, c.lookaheadMs), c.rate);
        const int latency = limiter.latencySamples();
        Lcg random(3);
        std::vector<float> input(2000);
        for (float& x : input) x = random.between(-0.85, 0.85);
        for (int i = 0; i < static_cast<int>(input.size()); ++i) {
            const float expected = i >= latency ? input[i - latency] : 0.0f;
            ASSERT_EQ(limiter.process(input[i]), expected) << "sample " << i << ", latency " << latency;
        }
        EXPECT_EQ(limiter.gain(), 1.0f);
    }
}

TEST(LookaheadLimiter, SinglePeakArrivesAtTheCeilingAfterALinearGainRamp) {
    LookaheadLimiter limiter = preparedLimiter(limiterParams(-1.0f, 1.5f));
    const float ceiling = limiter.ceiling();
    ASSERT_NEAR(ceiling, 0.891251f, 1e-6f);
    for (int i = 0; i < 500; ++i) limiter.process(0.0f);

    std::vector<float> output, gain;
    for (int i = 0; i < 200; ++i) {
        output.push_back(limiter.process(i == 0 ? 1.0f : 0.0f));
        gain.push_back(limiter.gain());
    }
    for (int i = 0; i < 200; ++i) {
        if (i != 71) {
            EXPECT_EQ(output[i], 0.0f) << "sample " << i;
        }
    }
    EXPECT_NEAR(output[71], ceiling, 1e-6f);
    EXPECT_LE(output[71], ceiling);
    // Falls by the same step every sample until the peak leaves the delay.
    const float step = (1.0f - ceiling) / 72.0f;
    EXPECT_NEAR(gain[0], 1.0f - step, 1e-6f);
    for (int i = 1; i < 72; ++i) EXPECT_NEAR(gain[i - 1] - gain[i], step, 1e-6f) << "sample " << i;
    EXPECT_GT(gain[72], gain[71]);  // and releases afterwards
    EXPECT_EQ(limiter.clipCount(), 0);
}

struct LoudSignalCase {
    const char* name;
    float ceilingDb;
    float lookaheadMs;
    float (*sample)(int index, Lcg& random);
    float smallestRequiredGain;  // ceiling / the signal's largest magnitude
};

float fullScaleBurst(int i, Lcg& random) {
    // Isolated full-scale peaks and dense clusters of them over quiet noise.
    const bool cluster = (i / 3000) % 2 == 1;
    if (random.uniform() < (cluster ? 0.3 : 0.003)) return random.uniform() < 0.5 ? 1.0f : -1.0f;
    return random.between(-0.05, 0.05);
}

float sineSixDbOver(int i, Lcg&) {
    const double ceiling = std::pow(10.0, -1.0 / 20.0);
    return static_cast<float>(2.0 * ceiling * std::sin(2.0 * std::numbers::pi * 997.0 * i / kRate));
}

float noiseTwentyDbOver(int i, Lcg& random) {
    const float level = (i / 4000) % 2 == 0 ? 5.0f : 0.2f;  // bursts and pauses
    return random.between(-level, level);
}

// The look-ahead alone keeps every case under the ceiling: the safety clip never acts,
// and the moving average never lets the gain jump.
TEST(LookaheadLimiter, LoudSignalsStayUnderTheCeilingWithSmoothGain) {
    const float minus1 = std::pow(10.0f, -1.0f / 20.0f);
    const float minus6 = std::pow(10.0f, -6.0f / 20.0f);
    const LoudSignalCase cases[] = {
        {"full-scale burst", -1.0f, 1.5f, fullScaleBurst, minus1},
        {"full-scale burst, -6 dB, 5 ms", -6.0f, 5.0f, fullScaleBurst, minus6},
        {"sine +6 dB", -1.0f, 1.5f, sineSixDbOver, 0.5f},
        {"noise +20 dB bursts", -6.0f, 1.0f, noiseTwentyDbOver, minus6 / 5.0f},
    };
    for (const LoudSignalCase& c : cases) {
        SCOPED_TRACE(c.name);
        LookaheadLimiter limiter = preparedLimiter(limiterParams(c.ceilingDb, c.lookaheadMs));
        const float ceiling = limiter.ceiling();
        const float maxStep =
            (1.0f - c.smallestRequiredGain) / static_cast<float>(limiter.lookaheadSamples());
        Lcg random(11);
        float largest = 0.0f, largestStep = 0.0f, previousGain = limiter.gain();
        for (int i = 0; i < 96000; ++i) {
            largest = std::max(largest, std::fabs(limiter.process(c.sample(i, random))));
            largestStep = std::max(largestStep, std::fabs(limiter.gain() - previousGain));
            previousGain = limiter.gain();
        }
        EXPECT_LE(largest, ceiling);
        EXPECT_GT(largest, 0.98f * ceiling);  // limits, does not just attenuate
        EXPECT_EQ(limiter.clipCount(), 0);
        EXPECT_LE(largestStep, maxStep * 1.0001f);
        EXPECT_GT(largestStep, 0.3f * maxStep);
    }
}

// The running sum is updated incrementally; rounding must not pile up beyond one
// lap of the ring. A short ring makes many laps, so drift would show quickly.
// Required gains down to 2^-30 all lie on a 2^-53 grid, so an integer sum on
// that grid is the exact reference.
TEST(LookaheadLimiter, RunningWindowSumStaysExactOverManyLaps) {
    LookaheadLimiter limiter;
    limiter.configure(limiterParams(0.0f, 0.5f));
    limiter.prepare(kRate, 0.5);
    ASSERT_EQ(limiter.ceiling(), 1.0f);
    const int L = limiter.lookaheadSamples();
    ASSERT_EQ(L, 24);
    const int ringSize = limiter.maxLookaheadSamples() + 1;
    const auto onGrid = [](float v) {
        return static_cast<std::int64_t>(std::ldexp(static_cast<double>(v), 53));
    };

    std::deque<float> required(L, 1.0f), minima(L, 1.0f);
    std::int64_t exactSum = onGrid(1.0f) * L;
    // Each step rounds by at most half a unit of the sum (below 32); allow one full
    // lap of that for the incremental updates and one for the recomputation.
    const double bound = 2.0 * ringSize * std::ldexp(1.0, -49);
    Lcg random(5);
    double worst = 0.0;
    int segmentLeft = 0;
    bool loud = false;
    for (int i = 0; i < 500'000; ++i) {
        if (segmentLeft-- == 0) {
            segmentLeft = static_cast<int>(random.uniform() * 60.0);
            loud = !loud;
        }
        const float x = loud ? static_cast<float>(std::pow(2.0, 30.0 * random.uniform())) : 0.5f;
        limiter.process(x);

        float r = 1.0f;
        if (x > 1.0f) {
            r = 1.0f / x;
            if (r * x > 1.0f) r = std::nextafter(r, 0.0f);
        }
        required.pop_front();
        required.push_back(r);
        const float e = *std::min_element(required.begin(), required.end());
        exactSum += onGrid(e) - onGrid(minima.front());
        minima.pop_front();
        minima.push_back(e);
        worst =
            std::max(worst, std::fabs(limiter.windowSum() - std::ldexp(static_cast<double>(exactSum), -53)));
    }
    EXPECT_LE(worst, bound);
}

TEST(LookaheadLimiter, SafetyClipCatchesSamplesAlreadyInTheDelayWhenTheCeilingDrops) {
    LookaheadLimiter limiter = preparedLimiter(limiterParams(0.0f, 1.5f));
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(limiter.process(-0.5f), i < 71 ? 0.0f : -0.5f);
    ASSERT_EQ(limiter.clipCount(), 0);

    limiter.configure(limiterParams(-12.0f, 1.5f));
    const float ceiling = limiter.ceiling();
    for (int i = 0; i < 10000; ++i) {
        const float y = limiter.process(-0.5f);
        ASSERT_GE(y, -ceiling) << "sample " << i;
        if (i < 71) {
            ASSERT_EQ(y, -ceiling) << "sample " << i;  // hard-clipped, sign kept
        }
    }
    // Only the samples whose required gain was computed against the old ceiling.
    EXPECT_EQ(limiter.clipCount(), 71);

    limiter.reset();
    EXPECT_EQ(limiter.clipCount(), 71);  // a running count
    EXPECT_EQ(limiter.gain(), 1.0f);
    EXPECT_EQ(limiter.process(2.0f), 0.0f);  // the delay was cleared
}

TEST(LookaheadLimiter, OffPassesEverySampleWithoutDelay) {
    LookaheadLimiter limiter = preparedLimiter(limiterParams(-6.0f, 5.0f, false));
    EXPECT_EQ(limiter.latencySamples(), 0);
    Lcg random(9);
    for (int i = 0; i < 5000; ++i) {
        const float x = random.between(-4.0, 4.0);
        ASSERT_EQ(limiter.process(x), x);
    }
    EXPECT_EQ(limiter.clipCount(), 0);
    EXPECT_EQ(limiter.gain(), 1.0f);
}

TEST(LookaheadLimiter, SwitchedBackOnStartsFromSilenceNotFromWhatWasHeardBefore) {
    LookaheadLimiter limiter = preparedLimiter(limiterParams(-1.0f, 5.0f));
    for (int i = 0; i < 1000; ++i) limiter.process(0.5f);
    limiter.configure(limiterParams(-1.0f, 5.0f, false));
    for (int i = 0; i < 1000; ++i) limiter.process(0.0f);
    limiter.configure(limiterParams(-1.0f, 5.0f));
    // Off, the delay line heard nothing; back on, it must not replay the old 0.5.
    for (int i = 0; i < limiter.lookaheadSamples() + 10; ++i) ASSERT_EQ(limiter.process(0.0f), 0.0f) << i;
    EXPECT_EQ(limiter.gain(), 1.0f);
}

}  // namespace
}  // namespace vmp
