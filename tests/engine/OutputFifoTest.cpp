#include "engine/OutputFifo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <numeric>
#include <string>
#include <vector>

namespace vmp {
namespace {

constexpr int kOutBlock = 256;

// Feeds a FIFO with a ramp whose value is 1 + the sample's index in the input
// stream, so every output sample tells the read position it came from; 0 is
// the FIFO's own silence.
class RampFeed {
  public:
    explicit RampFeed(OutputFifo& fifo) : fifo_(fifo) {}

    void write(int count) {
        std::vector<float> block(static_cast<size_t>(count));
        for (float& s : block) s = static_cast<float>(++produced_);
        fifo_.write(block.data(), count, now_);
    }

    std::vector<float> read(int count = kOutBlock) {
        std::vector<float> out(static_cast<size_t>(count), -1.0f);
        fifo_.read(out.data(), count, now_);
        return out;
    }

    // Steady play: 15 output blocks of 256 per 8 input blocks of 480. Returns
    // what was played.
    std::vector<float> play(int inputBlocks) {
        std::vector<float> played;
        for (int i = 0; i < inputBlocks; ++i) {
            write(480);
            for (int r = 0; r < (i % 8 != 7 ? 2 : 1); ++r) {
                const std::vector<float> out = read();
                played.insert(played.end(), out.begin(), out.end());
            }
        }
        return played;
    }

    // Samples produced so far, including any the FIFO dropped.
    std::uint64_t produced() const { return produced_; }

  private:
    OutputFifo& fifo_;
    std::uint64_t produced_ = 0;
    // Reads happen at the time of the last write: no arrival estimate.
    double now_ = 1.0;
};

template <typename Case>
std::string caseName(const testing::TestParamInfo<Case>& info) {
    return info.param.name;
}

bool allZero(const std::vector<float>& samples) {
    return std::all_of(samples.begin(), samples.end(), [](float s) { return s == 0.0f; });
}

// ---------------------------------------------------------------------------
// Priming: silence until need = block · ratio + last write + reserve is there.

struct PrimingCase {
    const char* name;
    int block;
    int blocks;
    double extra;
    bool plays;
};

class OutputFifoPriming : public testing::TestWithParam<PrimingCase> {};

TEST_P(OutputFifoPriming, SilentUntilNeedSamplesThenPlaysFromTheFirstSample) {
    const PrimingCase& c = GetParam();
    OutputFifo fifo;
    fifo.setRates(48000.0, 48000.0, c.extra);
    RampFeed feed(fifo);
    EXPECT_TRUE(allZero(feed.read()));  // also consumes the initial reset request
    for (int b = 0; b < c.blocks; ++b) feed.write(c.block);
    const std::vector<float> out = feed.read();
    if (!c.plays) {
        EXPECT_TRUE(allZero(out));
        EXPECT_EQ(fifo.smoothedFill(), 0.0f);
        return;
    }
    EXPECT_EQ(out[0], 1.0f);
    for (int i = 1; i < kOutBlock; ++i) ASSERT_NEAR(out[i], static_cast<float>(1 + i), 0.05f) << i;
    // The displayed fill starts at the first fill played, not at 0.
    EXPECT_EQ(fifo.smoothedFill(), static_cast<float>(c.block * c.blocks));
    EXPECT_EQ(fifo.underruns(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, OutputFifoPriming,
                         testing::Values(PrimingCase{"OneBlockShort", 480, 1, 144.0, false},
                                         PrimingCase{"TwoBlocksEnough", 480, 2, 144.0, true},
                                         PrimingCase{"ExactlyNeed", 300, 2, 44.0, true},
                                         PrimingCase{"OneSampleShort", 300, 2, 45.0, false}),
                         caseName<PrimingCase>);

// ---------------------------------------------------------------------------
// Resynchronisation: when the fill exceeds need · 4 + 4096, the oldest
// samples go so that exactly whole(need) remain.

struct ResyncCase {
    const char* name;
    double inRate;
    int lastBlock;
    double extra;
    int total;
    bool silentFirst;  // the read still primes; the next block then plays
    float firstOut;
};

class OutputFifoResync : public testing::TestWithParam<ResyncCase> {};

TEST_P(OutputFifoResync, KeepsExactlyWholeNeedSamples) {
    const ResyncCase& c = GetParam();
    OutputFifo fifo;
    fifo.setRates(c.inRate, 48000.0, c.extra);
    RampFeed feed(fifo);
    feed.read();
    feed.write(c.total - c.lastBlock);
    feed.write(c.lastBlock);
    std::vector<float> out = feed.read();
    EXPECT_EQ(allZero(out), c.silentFirst);
    if (c.silentFirst) {
        feed.write(c.lastBlock);
        out = feed.read();
    }
    EXPECT_EQ(out[0], c.firstOut);
}

// need = 256 · ratio + lastBlock + extra: 880 at 48 kHz (threshold 7616);
// 808.5 at 44.1 kHz (threshold 7330), of which 808 are kept: one sample short of need, so the
// priming reader waits for the next block.
INSTANTIATE_TEST_SUITE_P(
    Cases, OutputFifoResync,
    testing::Values(
        ResyncCase{"AtThresholdKeepsAll", 48000.0, 480, 144.0, 7616, false, 1.0f},
        ResyncCase{"AboveThresholdDrops", 48000.0, 480, 144.0, 7617, false, 7617.0f - 880.0f + 1.0f},
        ResyncCase{"FarAboveThresholdDrops", 48000.0, 480, 144.0, 60000, false, 60000.0f - 880.0f + 1.0f},
        ResyncCase{"KeepsWholeOfFractionalNeed", 44100.0, 441, 132.3, 8000, true, 8000.0f - 808.0f + 1.0f}),
    caseName<ResyncCase>);

TEST(OutputFifo, ResyncWhilePlayingDropsTheBacklogOfAStalledReader) {
    OutputFifo fifo;
    fifo.setRates(48000.0, 48000.0, 144.0);
    RampFeed feed(fifo);
    feed.play(24);
    for (int i = 0; i < 20; ++i) feed.write(480);  // the output device stalls
    // The drift control starts afresh: exactly need remain, so the step is 1.
    const std::vector<float> out = feed.read();
    EXPECT_EQ(out[0], static_cast<float>(feed.produced() - 880 + 1));
    for (int i = 1; i < kOutBlock; ++i) ASSERT_EQ(out[i], out[0] + static_cast<float>(i)) << i;
    EXPECT_EQ(fifo.underruns(), 0);
}

// A reset (a device start, the cable routing or monitoring switched) drops
// everything written before it: those samples predate a gap, and playing them
// would replay old audio. The reader then primes again, so the fresh input
// starts cleanly instead of running dry and counting an underrun.
TEST(OutputFifo, ResetDropsOldAudioAndReprimesWithoutAnUnderrun) {
    OutputFifo fifo;
    fifo.setRates(48000.0, 48000.0, 144.0);
    RampFeed feed(fifo);
    feed.play(16);
    // The writer stops with samples left in the ring; they must never play.
    const auto old = static_cast<float>(feed.produced());
    fifo.requestReset();
    EXPECT_TRUE(allZero(feed.read()));
    const std::vector<float> played = feed.play(16);
    const auto first = std::find_if(played.begin(), played.end(), [](float s) { return s != 0.0f; });
    ASSERT_NE(first, played.end());
    EXPECT_EQ(*first, old + 1.0f);
    EXPECT_TRUE(std::all_of(first, played.end(), [](float s) { return s != 0.0f; }));
    EXPECT_EQ(fifo.underruns(), 0);
}

// ---------------------------------------------------------------------------
// Overflow: the ring takes at most 65535 samples; the rest of a write is dropped.

struct OverflowCase {
    const char* name;
    int block;
    int blocks;
    int overflows;
};

class OutputFifoOverflow : public testing::TestWithParam<OverflowCase> {};

TEST_P(OutputFifoOverflow, DropsTheRestOfAWriteThatDoesNotFit) {
    const OverflowCase& c = GetParam();
    OutputFifo fifo;
    fifo.setRates(48000.0, 48000.0, 144.0);
    RampFeed feed(fifo);
    feed.read();  // takes the initial reset
    for (int b = 0; b < c.blocks; ++b) feed.write(c.block);
    EXPECT_EQ(fifo.overflows(), c.overflows);
    // The oldest samples stayed: the newest one kept is number 65535 (or the
    // last written), whatever came after it. Of a backlog the read keeps need;
    // a ring filled by one write keeps all, since need cannot exceed the ring.
    const std::uint64_t kept = std::min<std::uint64_t>(feed.produced(), 65535);
    const auto need = std::min<std::uint64_t>(kOutBlock + c.block + 144, 65535);
    EXPECT_EQ(feed.read()[0], static_cast<float>(kept - need + 1));
}

INSTANTIATE_TEST_SUITE_P(Cases, OutputFifoOverflow,
                         testing::Values(OverflowCase{"Fits", 480, 136, 0},
                                         OverflowCase{"LastBlockCut", 480, 137, 1},
                                         OverflowCase{"EveryWriteAfterFullCounts", 480, 140, 4},
                                         OverflowCase{"OneWriteExactlyFull", 65535, 1, 0},
                                         OverflowCase{"OneWriteOneTooMany", 65536, 1, 1}),
                         caseName<OverflowCase>);

TEST(OutputFifo, WriterContinuesOnceTheReaderMakesRoom) {
    OutputFifo fifo;
    fifo.setRates(48000.0, 48000.0, 144.0);
    RampFeed feed(fifo);
    feed.read();
    feed.write(65535);
    feed.write(480);
    EXPECT_EQ(fifo.overflows(), 1);
    // need · 4 + 4096 = 7616 is exceeded: this read keeps only 880 of the ring.
    feed.read();
    feed.write(480);
    EXPECT_EQ(fifo.overflows(), 1);
    std::vector<float> out;
    for (int i = 0; i < 3; ++i) {
        const std::vector<float> block = feed.read();
        out.insert(out.end(), block.begin(), block.end());
    }
    // The 480 samples dropped by the overflow leave one gap of that size
    // after sample 65535; the interpolator smears it over a few samples.
    std::vector<float> steps(out.size());
    std::adjacent_difference(out.begin(), out.end(), steps.begin());
    const auto jump = std::max_element(steps.begin() + 1, steps.end()) - steps.begin();
    EXPECT_GT(steps[jump], 400.0f);
    EXPECT_NEAR(out[jump - 1], 65535.0f, 8.0f);
    EXPECT_NEAR(out.back() - out.front(), static_cast<float>(out.size() - 1 + 480), 12.0f);
}

// ---------------------------------------------------------------------------
// Underrun: the rest of the block is silence, counted once; the reader re-primes
// and then continues where it stopped.

struct UnderrunCase {
    const char* name;
    double inRate;
    int inBlock;
};

class OutputFifoUnderrun : public testing::TestWithParam<UnderrunCase> {};

// Follows the played ramp: every sample moves forward by at most one step,
// never repeats or skips, and never plays what was not written.
class Playhead {
  public:
    Playhead(const RampFeed& feed, float maxStep) : feed_(feed), maxStep_(maxStep) {}

    void follow(const std::vector<float>& out) {
        const auto limit = static_cast<float>(feed_.produced()) - 2.0f;
        for (float s : out) {
            if (s == 0.0f) continue;
            ASSERT_LE(s, limit);
            ASSERT_GT(s, last_);
            // Beyond 2^20 the float ramp rounds to 1/8.
            if (last_ > 0.0f) {
                ASSERT_LE(s, last_ + maxStep_ + 0.125f);
            }
            last_ = s;
        }
    }

    float last() const { return last_; }

  private:
    const RampFeed& feed_;
    float maxStep_;
    float last_ = 0.0f;
};

TEST_P(OutputFifoUnderrun, PlaysSilenceCountsOnceAndReprimes) {
    const UnderrunCase& c = GetParam();
    OutputFifo fifo;
    const float maxStep = 1.01f * static_cast<float>(c.inRate / 48000.0);
    fifo.setRates(c.inRate, 48000.0, std::max(c.inRate * 0.003, 64.0));
    RampFeed feed(fifo);
    Playhead playhead(feed, maxStep);
    // Several dry spells, each after a run of different length, so that the
    // read position meets the written end at different fractions.
    for (int spell = 0; spell < 6; ++spell) {
        // Steady play: 15 output blocks of 256 per 8 input blocks of 10 ms.
        for (int i = 0; i < 40 + 11 * spell; ++i) {
            feed.write(c.inBlock);
            playhead.follow(feed.read());
            if (i % 8 != 7) playhead.follow(feed.read());
        }
        ASSERT_EQ(fifo.underruns(), spell);
        // The input stops: read until a block runs dry.
        std::vector<float> out;
        for (int i = 0; i < 100 && fifo.underruns() == spell; ++i) {
            out = feed.read();
            playhead.follow(out);
        }
        ASSERT_EQ(fifo.underruns(), spell + 1);
        const auto silence = std::find(out.begin(), out.end(), 0.0f);
        ASSERT_NE(silence, out.begin());
        EXPECT_TRUE(std::all_of(silence, out.end(), [](float s) { return s == 0.0f; }));
        // Nothing that was written is left unplayed.
        EXPECT_GT(playhead.last(), static_cast<float>(feed.produced()) - 2.1f - maxStep);

        // Re-priming: silence until need is there again, without counting more;
        // then playing resumes where it stopped.
        EXPECT_TRUE(allZero(feed.read()));
        feed.write(c.inBlock);
        EXPECT_TRUE(allZero(feed.read()));
        feed.write(c.inBlock);
        feed.write(c.inBlock);
        const std::vector<float> resumed = feed.read();
        EXPECT_NE(resumed[0], 0.0f);
        playhead.follow(resumed);
        EXPECT_EQ(fifo.underruns(), spell + 1);
        EXPECT_EQ(fifo.overflows(), 0);
    }
}

// At 384 kHz into 48 kHz one output sample steps eight input samples: running
// dry may then carry the read position past the written end, which must read
// as dry and not as a full ring, or the writer would drop everything for good.
INSTANTIATE_TEST_SUITE_P(Cases, OutputFifoUnderrun,
                         testing::Values(UnderrunCase{"SameRate", 48000.0, 480},
                                         UnderrunCase{"Upsampling", 44100.0, 441},
                                         UnderrunCase{"StepOfEightSamples", 384000.0, 3840}),
                         caseName<UnderrunCase>);

// ---------------------------------------------------------------------------
// Streaming with simulated device clocks: the input device runs at its nominal
// rate times (1 + drift) on the shared clock, the output device exactly at its
// rate. The drift control reads 0.01 · relative fill error faster, so it
// settles where the fill error is 100 · drift.

struct StreamCase {
    const char* name;
    double inRate;
    double outRate;
    double drift;
    int inBlock;
    int outBlock = kOutBlock;

    double need() const { return outBlock * inRate / outRate + inBlock + std::max(inRate * 0.003, 64.0); }
    double settledFill() const { return need() * (1.0 + 100.0 * drift); }
};

// Runs both device clocks for the given simulated time. The input writes
// source(k) as its sample k; sink gets every output block with the number of
// samples the input device has produced by the time of that read.
template <typename Source, typename Sink>
void runClocks(OutputFifo& fifo, const StreamCase& c, double seconds, Source source, Sink sink) {
    fifo.setRates(c.inRate, c.outRate, std::max(c.inRate * 0.003, 64.0));
    const double trueInRate = c.inRate * (1.0 + c.drift);
    const double inPeriod = c.inBlock / trueInRate;
    const double outPeriod = c.outBlock / c.outRate;
    std::vector<float> in(static_cast<size_t>(c.inBlock));
    std::vector<float> out(static_cast<size_t>(c.outBlock));
    std::int64_t produced = 0;
    // The input's first block lands between two output blocks.
    double inTime = 0.3 * outPeriod;
    double outTime = 0.0;
    while (outTime < seconds) {
        if (inTime <= outTime) {
            for (float& s : in) s = source(produced++);
            fifo.write(in.data(), c.inBlock, inTime);
            inTime += inPeriod;
        } else {
            fifo.read(out.data(), c.outBlock, outTime);
            const double lastWrite = inTime - inPeriod;
            sink(out, outTime, static_cast<double>(produced) + (outTime - lastWrite) * trueInRate);
            outTime += outPeriod;
        }
    }
}

// Measures the settled part of the output: the frequency from interpolated
// upward zero crossings, the peak, and the largest second difference, which a
// lost, repeated or misplaced sample makes far larger than a sine's own.
class ToneMeter {
  public:
    void add(float sample) {
        if (previous_ < 0.0f && sample >= 0.0f) {
            const double at = static_cast<double>(index_) - 1.0 + previous_ / (previous_ - sample);
            if (crossings_++ == 0) firstCrossing_ = at;
            lastCrossing_ = at;
        }
        if (index_ >= 2)
            secondDifference_ =
                std::max(secondDifference_, std::fabs(sample - 2.0f * previous_ + beforePrevious_));
        peak_ = std::max(peak_, std::fabs(sample));
        beforePrevious_ = previous_;
        previous_ = sample;
        ++index_;
    }

    double frequency(double sampleRate) const {
        return static_cast<double>(crossings_ - 1) * sampleRate / (lastCrossing_ - firstCrossing_);
    }
    float peak() const { return peak_; }
    float maxSecondDifference() const { return secondDifference_; }

  private:
    std::int64_t index_ = 0;
    std::int64_t crossings_ = 0;
    double firstCrossing_ = 0.0;
    double lastCrossing_ = 0.0;
    float previous_ = 0.0f;
    float beforePrevious_ = 0.0f;
    float secondDifference_ = 0.0f;
    float peak_ = 0.0f;
};

class OutputFifoStream : public testing::TestWithParam<StreamCase> {};

// Ten minutes of a 1 kHz tone (on the shared clock) must come out at 1 kHz,
// without a gap or glitch, with the fill settled where the drift puts it.
TEST_P(OutputFifoStream, FollowsRateAndDriftWithoutGapsOrPitchError) {
    const StreamCase& c = GetParam();
    constexpr double kTone = 1000.0;
    constexpr double kAmplitude = 0.5;
    constexpr double kSettleSeconds = 60.0;
    // A rotating phasor: much cheaper than a sine per sample, and exact enough
    // over ten minutes.
    const double trueInRate = c.inRate * (1.0 + c.drift);
    const std::complex<double> turn = std::polar(1.0, 2.0 * std::numbers::pi * kTone / trueInRate);
    std::complex<double> phasor(0.0, kAmplitude);
    OutputFifo fifo;
    ToneMeter meter;
    runClocks(
        fifo, c, 600.0,
        [&](std::int64_t) {
            phasor *= turn;
            return static_cast<float>(phasor.imag());
        },
        [&](const std::vector<float>& out, double now, double) {
            if (now < kSettleSeconds) return;
            for (float s : out) meter.add(s);
        });
    EXPECT_EQ(fifo.underruns(), 0);
    EXPECT_EQ(fifo.overflows(), 0);
    EXPECT_NEAR(meter.frequency(c.outRate), kTone, kTone * 1e-6);
    EXPECT_NEAR(fifo.smoothedFill(), c.settledFill(), c.need() * 0.01);
    const double omega = 2.0 * std::numbers::pi * kTone / c.outRate;
    const double sineSecondDifference = 4.0 * std::pow(std::sin(omega / 2.0), 2.0) * kAmplitude;
    EXPECT_LT(meter.maxSecondDifference(), sineSecondDifference * 1.05);
    EXPECT_NEAR(meter.peak(), kAmplitude, kAmplitude * 0.002);
}

// With a ramp the output tells its read position, so the delay behind the
// input device's own position is seen at every read: it stays at the settled
// fill between input blocks instead of sawing by a block. (The ramp stays
// below 2^24, where floats still step by at most one sample.)
TEST_P(OutputFifoStream, DelayStaysAtTheSettledFill) {
    const StreamCase& c = GetParam();
    OutputFifo fifo;
    double minDelay = 1e9;
    double maxDelay = 0.0;
    runClocks(
        fifo, c, 60.0, [](std::int64_t k) { return static_cast<float>(k + 1); },
        [&](const std::vector<float>& out, double now, double inputPosition) {
            if (now < 30.0) return;
            const double delay = inputPosition - (static_cast<double>(out[0]) - 1.0);
            minDelay = std::min(minDelay, delay);
            maxDelay = std::max(maxDelay, delay);
        });
    EXPECT_NEAR(minDelay, c.settledFill(), c.need() * 0.01);
    EXPECT_NEAR(maxDelay, c.settledFill(), c.need() * 0.01);
}

// An input clock 2 % fast is beyond what the reader may follow: it reads at
// most 1 % faster, and the backlog is dropped whenever it passes need · 4 + 4096.
TEST(OutputFifo, ReadsAtMostOnePercentFasterThanTheRateRatio) {
    const StreamCase c{"InputClockTwoPercentFast", 48000.0, 48000.0, 0.02, 480};
    OutputFifo fifo;
    double fastest = 0.0;
    runClocks(
        fifo, c, 60.0, [](std::int64_t k) { return static_cast<float>(k % 65536 + 1); },
        [&](const std::vector<float>& out, double, double) {
            const bool smooth = std::adjacent_find(out.begin(), out.end(), [](float a, float b) {
                                    return b <= a || b - a > 2.0f;
                                }) == out.end();
            if (out[0] > 0.0f && smooth)
                fastest = std::max(fastest, static_cast<double>(out.back() - out.front()) / (kOutBlock - 1));
        });
    EXPECT_NEAR(fastest, 1.01, 1e-4);
    EXPECT_EQ(fifo.underruns(), 0);
    EXPECT_EQ(fifo.overflows(), 0);
}

// 384 kHz into 32 kHz with blocks of 16384 in and 4096 out: need comes to
// 66688 samples, more than the ring holds, yet every output block fits. The
// target is held within the ring, so the reader primes and plays.
TEST(OutputFifo, TargetBeyondTheRingStillPlays) {
    const StreamCase c{"TargetBeyondTheRing", 384000.0, 32000.0, 0.0, 16384, 4096};
    ASSERT_GT(c.need(), static_cast<double>(OutputFifo::kSize));
    OutputFifo fifo;
    std::int64_t silent = 0;
    std::int64_t played = 0;
    float last = 0.0f;
    bool ordered = true;
    runClocks(
        fifo, c, 20.0, [](std::int64_t k) { return static_cast<float>(k + 1); },
        [&](const std::vector<float>& out, double now, double) {
            if (now < 2.0) return;
            for (float s : out) {
                if (s == 0.0f) {
                    ++silent;
                    continue;
                }
                ++played;
                ordered = ordered && s > last;
                last = s;
            }
        });
    EXPECT_GT(played, 0);
    EXPECT_EQ(silent, 0);
    EXPECT_TRUE(ordered);
    EXPECT_EQ(fifo.underruns(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OutputFifoStream,
    testing::Values(StreamCase{"SameRate", 48000.0, 48000.0, 0.0, 480},
                    StreamCase{"InputClockFast", 48000.0, 48000.0, 0.005, 480},
                    StreamCase{"InputClockSlightlyFast", 48000.0, 48000.0, 0.001, 480},
                    StreamCase{"InputClockSlightlySlow", 48000.0, 48000.0, -0.001, 480},
                    StreamCase{"Upsampling44100To48000", 44100.0, 48000.0, 0.0, 441},
                    StreamCase{"Downsampling48000To44100", 48000.0, 44100.0, 0.0, 480},
                    StreamCase{"Downsampling192000To48000", 192000.0, 48000.0, 0.0, 1920},
                    StreamCase{"Upsampling44100FastClock", 44100.0, 48000.0, 0.003, 441}),
    caseName<StreamCase>);

}  // namespace
}  // namespace vmp
