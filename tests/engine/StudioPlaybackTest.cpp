/*
 * Exercises StudioPlayback, which plays a loaded take into monitor blocks from one of three
 * sources: the original, a processed take, or Live, which is the original rendered through the
 * studio chain. Each test uses load to publish chain parameters and hand over the buffers, picks a
 * source, calls start, then pulls blocks with play or playInBlocks. It then checks the samples and
 * position() against ramps or against offline renders of the same chain. Parameterized suites
 * cover source and gain choice, rate conversion, the end of the take, looping, seeking and when
 * Live restarts its rendering. The remaining tests cover the lock, empty takes, loading, and the
 * parameter and noise-profile hand-overs.
 */
#include "engine/StudioPlayback.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "chain/RenderOffline.h"
#include "tests/chain/TestSignals.h"

namespace vmp {
namespace {

using test::allStagesOff;

// Sample k is slope × k, so a read between samples should land on the same straight line; with
// slope 1e-5, sample 100 is 0.001.
std::vector<float> ramp(size_t count, float slope) {
    std::vector<float> samples(count);
    for (size_t k = 0; k < count; ++k) samples[k] = slope * static_cast<float>(k);
    return samples;
}

// A chain whose output depends on what it heard before (filter and envelope
// memory) and that delays the signal (limiter look-ahead).
ChainParams withMemory() {
    ChainParams p = allStagesOff();
    p.highPass.enabled = true;
    p.comp.enabled = true;
    p.limiter.enabled = true;
    return p;
}

// What Live must play from sample `from` on when rendering restarted there
// with a reset chain: a fresh chain's output, aligned with its input.
std::vector<float> renderedFrom(const ChainParams& p, const std::vector<float>& original, size_t from,
                                size_t count) {
    const auto rendered = renderOffline(p, std::span(original).subspan(from), 48000.0);
    // The offline result must hold at least count samples, or this copy reads past its end.
    return std::vector<float>(rendered.begin(), rendered.begin() + static_cast<std::ptrdiff_t>(count));
}

// The index of the first sample where a and b differ; their length when none does.
size_t firstMismatch(const std::vector<float>& a, const std::vector<float>& b) {
    // With unequal lengths, mismatch stops at the shorter range, so a shorter b that matches the
    // start of a yields b's size.
    return static_cast<size_t>(std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin());
}

class StudioPlaybackTest : public ::testing::Test {
  protected:
    // produced is renderBlock's return value; out holds all n samples, whether the block wrote
    // them or not.
    struct Block {
        int produced;
        std::vector<float> out;
    };

    // Publishes the parameters, then hands over the buffers; loading stops and rewinds (see
    // LoadingATakeStopsAndRewinds), so every test calls start after load. An empty processed
    // vector means there is no processed take.
    void load(std::vector<float> original, std::vector<float> processed = {}, double rate = 48000.0,
              const ChainParams& p = allStagesOff()) {
        playback.paramsHandOver().publish(p);
        playback.setPlaybackBuffers(std::move(original), std::move(processed), rate);
    }

    // out starts as NaN, so samples the block leaves unwritten show.
    Block play(int n, double monitorRate = 48000.0, float volume = 1.0f) {
        std::vector<float> out(static_cast<size_t>(n), std::numeric_limits<float>::quiet_NaN());
        const int produced = playback.renderBlock(out.data(), n, monitorRate, volume);
        return {produced, out};
    }

    // The output of count samples in monitor blocks of 480 at 48 kHz.
    std::vector<float> playInBlocks(size_t count) {
        std::vector<float> all;
        while (all.size() < count) {
            // The last block is cut to what is left, so exactly count samples come back: 1536
            // plays as 480, 480, 480 and 96.
            const Block block = play(static_cast<int>(std::min<size_t>(480, count - all.size())));
            all.insert(all.end(), block.out.begin(), block.out.end());
        }
        return all;
    }

    // Declared before playback, which is built with a reference to it; while it is held,
    // renderBlock produces nothing.
    SpinLock lock;
    StudioPlayback playback{lock};
};

// One source choice and its expected sound: which take is heard, and whether the first or second
// gain given to setGains applies.
struct SourceCase {
    PlaybackSource source;
    bool withProcessedTake;
    bool playsProcessedTake;
    bool atOriginalGain;
};

// Lets gtest name each case in failure messages; the expectation fields follow from these two.
void PrintTo(const SourceCase& c, std::ostream* os) {
    *os << "source " << static_cast<int>(c.source)
        << (c.withProcessedTake ? ", processed take" : ", no processed take");
}

class StudioPlaybackSource : public StudioPlaybackTest, public ::testing::WithParamInterface<SourceCase> {};

TEST_P(StudioPlaybackSource, PlaysTheChosenTakeAtItsGainTimesTheMonitorVolume) {
    const SourceCase c = GetParam();
    const std::vector<float> original = ramp(2000, 0.0004f);
    const std::vector<float> processed = ramp(2000, -0.0002f);
    // With every stage off the studio chain passes the original unchanged.
    load(original, c.withProcessedTake ? processed : std::vector<float>{});
    playback.setSource(c.source);
    playback.setGains(0.25f, 0.5f);
    playback.start(false);

    // Plays 1000 of the 2000 samples, so the end of the take is never reached and every sample is
    // produced.
    const Block block = play(1000, 48000.0, 0.8f);

    ASSERT_EQ(block.produced, 1000);
    const std::vector<float>& take = c.playsProcessedTake ? processed : original;
    // Original plays at 0.25 × 0.8 = 0.2; every other case plays at 0.5 × 0.8 = 0.4.
    const float gain = (c.atOriginalGain ? 0.25f : 0.5f) * 0.8f;
    for (size_t i = 0; i < 1000; ++i) ASSERT_EQ(block.out[i], take[i] * gain) << i;
}

// Processed without a processed take falls back to the original but keeps the processed gain; Live
// with every stage off is the original at the processed gain.
INSTANTIATE_TEST_SUITE_P(Sources, StudioPlaybackSource,
                         ::testing::Values(SourceCase{PlaybackSource::Original, true, false, true},
                                           SourceCase{PlaybackSource::Processed, true, true, false},
                                           SourceCase{PlaybackSource::Processed, false, false, false},
                                           SourceCase{PlaybackSource::Live, true, false, false}));

struct RateCase {
    double takeRate;
    double monitorRate;
};

void PrintTo(const RateCase& c, std::ostream* os) {
    *os << c.takeRate << " Hz take on " << c.monitorRate << " Hz";
}

class StudioPlaybackRate : public StudioPlaybackTest, public ::testing::WithParamInterface<RateCase> {};

// Reading the take at takeRate / monitorRate samples per output sample keeps
// its pitch: 10 ms of output cover 10 ms of the take, between its samples too.
TEST_P(StudioPlaybackRate, ReadsTheTakeAtItsOwnRate) {
    const auto [takeRate, monitorRate] = GetParam();
    const float slope = 1e-5f;
    load(ramp(48000, slope), {}, takeRate);
    playback.setSource(PlaybackSource::Original);
    playback.start(false);

    const int n = static_cast<int>(monitorRate / 100.0);
    const Block block = play(n, monitorRate);

    ASSERT_EQ(block.produced, n);
    // For a 48 kHz take on 44.1 kHz, n is 441 and step is about 1.088, so output sample 10 reads
    // the ramp near 10.88. The expected value is the line itself, so reads between samples must
    // land on it within 1e-6.
    const double step = takeRate / monitorRate;
    for (int i = 0; i < n; ++i)
        ASSERT_NEAR(block.out[static_cast<size_t>(i)], static_cast<double>(slope) * i * step, 1e-6) << i;
    // n × step = takeRate / 100 take samples have been read, as a fraction of the 48000-sample
    // take; for a 44.1 kHz take that is 441 / 48000 ≈ 0.0092.
    EXPECT_NEAR(playback.position(), takeRate / 100.0 / 48000.0, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Rates, StudioPlaybackRate,
                         ::testing::Values(RateCase{48000.0, 44100.0}, RateCase{44100.0, 48000.0},
                                           RateCase{48000.0, 96000.0}, RateCase{48000.0, 48000.0}));

struct EndCase {
    PlaybackSource source;
    bool loop;
};

void PrintTo(const EndCase& c, std::ostream* os) {
    *os << "source " << static_cast<int>(c.source) << (c.loop ? ", loop" : ", no loop");
}

class StudioPlaybackEnd : public StudioPlaybackTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(StudioPlaybackEnd, StopsAtTheEndOrLoopsFromAResetChain) {
    const auto [source, loop] = GetParam();
    constexpr size_t kLength = 3000;
    // Loud to the last sample, so a chain that is not reset at the loop
    // carries the end of the take into its start.
    load(test::whiteNoise(kLength, 0.3, 7), {}, 48000.0, withMemory());
    playback.setSource(source);
    playback.start(loop);

    // Asks for 7000 samples, which is more than two passes over the 3000-sample take.
    const Block block = play(7000);

    // Each pass lasts 2999 samples, so sample i must equal sample i mod 2999; for Live this holds
    // only if the chain starts fresh at every loop.
    if (loop) {
        EXPECT_EQ(block.produced, 7000);
        EXPECT_TRUE(playback.isPlaying());
        // The last readable position is length - 2; then it starts again at 0.
        for (size_t i = kLength - 1; i < block.out.size(); ++i)
            ASSERT_EQ(block.out[i], block.out[i % (kLength - 1)]) << i;
    } else {
        // Positions 0 to 2998 are readable, so 2999 samples come out and the rest of the block is
        // zeroed; the position ends at 2999 / 3000 ≈ 0.9997.
        EXPECT_EQ(block.produced, static_cast<int>(kLength) - 1);
        EXPECT_FALSE(playback.isPlaying());
        EXPECT_GE(playback.position(), 0.999);
        EXPECT_LE(playback.position(), 1.0);
        for (size_t i = kLength - 1; i < block.out.size(); ++i) ASSERT_EQ(block.out[i], 0.0f) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Ends, StudioPlaybackEnd,
                         ::testing::Values(EndCase{PlaybackSource::Original, false},
                                           EndCase{PlaybackSource::Live, false},
                                           EndCase{PlaybackSource::Original, true},
                                           EndCase{PlaybackSource::Live, true}));

// With a single sample no position is readable, so nothing is produced and playback stops even
// though loop is set.
TEST_F(StudioPlaybackTest, ATakeOfOneSampleStopsEvenWhenLooping) {
    load({0.5f});
    playback.setSource(PlaybackSource::Original);
    playback.start(true);
    const Block block = play(64);
    EXPECT_EQ(block.produced, 0);
    EXPECT_FALSE(playback.isPlaying());
    EXPECT_EQ(block.out, std::vector<float>(64, 0.0f));
}

enum class Action { PlayLive, PlayOriginal, Seek, RequestRerender };

struct Step {
    Action action;
    double value;  // samples to play, or the fraction to seek to
};

struct RerenderCase {
    const char* name;
    std::vector<Step> steps;
    size_t position;  // where the steps leave the read position
    bool restarts;    // rendering restarts there with a reset chain
};

void PrintTo(const RerenderCase& c, std::ostream* os) {
    *os << c.name;
}

// Playing Original still advances the shared read position, which is why 512 Live samples plus
// 1536 Original samples end at 2048.
class StudioPlaybackRerender : public StudioPlaybackTest, public ::testing::WithParamInterface<RerenderCase> {
  protected:
    void run(const Step& step) {
        switch (step.action) {
            case Action::PlayLive:
            case Action::PlayOriginal:
                playback.setSource(step.action == Action::PlayLive ? PlaybackSource::Live
                                                                   : PlaybackSource::Original);
                playInBlocks(static_cast<size_t>(step.value));
                break;
            case Action::Seek:
                playback.setPosition(step.value);
                break;
            case Action::RequestRerender:
                playback.requestRerender();
                break;
        }
    }
};

TEST_P(StudioPlaybackRerender, LiveRestartsRenderingOnlyWhenAskedOrTooFarAway) {
    const RerenderCase& c = GetParam();
    const auto original = test::whiteNoise(16384, 0.3, 11);
    load(original, {}, 48000.0, withMemory());
    playback.start(false);
    for (const Step& step : c.steps) run(step);
    // Every expected position is a whole number over 16384, which a double holds exactly, so exact
    // equality is fair.
    ASSERT_EQ(playback.position(), static_cast<double>(c.position) / 16384.0);

    playback.setSource(PlaybackSource::Live);
    const std::vector<float> heard = playInBlocks(1024);

    // restarted is what a fresh chain gives from the position; continued is the same stretch of
    // one uninterrupted render from sample 0.
    const std::vector<float> restarted = renderedFrom(withMemory(), original, c.position, 1024);
    const std::vector<float> whole = renderedFrom(withMemory(), original, 0, c.position + 1024);
    const std::vector<float> continued(whole.begin() + static_cast<std::ptrdiff_t>(c.position), whole.end());
    // The chain's settling after a restart must be audible, or this test proves nothing.
    ASSERT_LT(firstMismatch(restarted, continued), restarted.size());
    // heard must match the expected render sample for sample across all 1024 samples.
    EXPECT_EQ(firstMismatch(heard, c.restarts ? restarted : continued), heard.size());
}

// Seeking to 0.25 and 0.5 lands on 4096 and 8192 and restarts, and a request restarts at 2048. 512
// Live samples then 1536 Original leave 2048, where Live continues its render; 512 then 6000 leave
// 6512, where it restarts.
INSTANTIATE_TEST_SUITE_P(
    Moves, StudioPlaybackRerender,
    ::testing::Values(
        RerenderCase{"SeekWithinReach", {{Action::PlayLive, 1024}, {Action::Seek, 0.25}}, 4096, true},
        RerenderCase{"Request", {{Action::PlayLive, 2048}, {Action::RequestRerender, 0}}, 2048, true},
        RerenderCase{"SwitchNearTheRenderedPart",
                     {{Action::PlayLive, 512}, {Action::PlayOriginal, 1536}},
                     2048,
                     false},
        RerenderCase{"SwitchFarFromTheRenderedPart",
                     {{Action::PlayLive, 512}, {Action::PlayOriginal, 6000}},
                     6512,
                     true},
        RerenderCase{"SeekToTheMiddle", {{Action::PlayLive, 3000}, {Action::Seek, 0.5}}, 8192, true}),
    [](const ::testing::TestParamInfo<RerenderCase>& param) { return std::string(param.param.name); });

// With the default settings the chain delays by well over a thousand samples;
// Live must still put a click where the original has it.
TEST_F(StudioPlaybackTest, LiveLinesUpWithTheOriginalThroughTheChainsDelay) {
    // Playing size − 1 samples covers every readable position, and the click must be the loudest
    // output sample at its own index.
    std::vector<float> original = test::voiceLike(100, 0.05);
    constexpr size_t kClick = 30000;
    original[kClick] = 0.9f;
    load(original, {}, 48000.0, defaultChainParams());
    playback.setSource(PlaybackSource::Live);
    playback.start(false);

    const std::vector<float> heard = playInBlocks(original.size() - 1);

    const auto loudest = std::max_element(heard.begin(), heard.end(),
                                          [](float a, float b) { return std::abs(a) < std::abs(b); });
    EXPECT_EQ(static_cast<size_t>(loudest - heard.begin()), kClick);
    // Every sample must also equal an offline render of the take from the start with the same
    // parameters.
    const std::vector<float> expected = renderedFrom(defaultChainParams(), original, 0, heard.size());
    EXPECT_EQ(firstMismatch(heard, expected), heard.size());
}

TEST_F(StudioPlaybackTest, BlockIsSilentWhileTheLockIsHeld) {
    load(ramp(4800, 1e-4f));
    playback.start(false);
    // Holding the lock makes the block produce nothing, zero its output and leave the position at
    // 0.
    lock.lock();
    const Block skipped = play(480);
    lock.unlock();
    EXPECT_EQ(skipped.produced, 0);
    EXPECT_EQ(skipped.out, std::vector<float>(480, 0.0f));
    EXPECT_EQ(playback.position(), 0.0);

    EXPECT_EQ(play(480).produced, 480);
    // Once the lock is free, 480 of 4800 samples gives exactly 0.1.
    EXPECT_EQ(playback.position(), 0.1);
}

TEST_F(StudioPlaybackTest, BlockIsSilentWithoutATake) {
    playback.start(false);
    const Block block = play(480);
    EXPECT_EQ(block.produced, 0);
    EXPECT_EQ(block.out, std::vector<float>(480, 0.0f));
    // With the original empty and only a processed take loaded, nothing plays, even from the
    // Processed source.
    load({}, ramp(4800, 1e-4f));
    playback.setSource(PlaybackSource::Processed);
    EXPECT_EQ(play(480).produced, 0);
}

TEST_F(StudioPlaybackTest, LoadingATakeStopsAndRewinds) {
    load(ramp(4800, 1e-4f));
    // start returns whether playback was already running: false the first time, true the second.
    EXPECT_FALSE(playback.start(false));
    EXPECT_TRUE(playback.start(false));
    play(480);
    ASSERT_GT(playback.position(), 0.0);

    // Loading a new take stops playback, so the next start reports that it was not running.
    load(ramp(9600, 1e-4f));
    EXPECT_FALSE(playback.isPlaying());
    EXPECT_EQ(playback.position(), 0.0);
    EXPECT_FALSE(playback.start(true));
    playback.stop();
    EXPECT_FALSE(playback.isPlaying());
}

struct SeekCase {
    double fraction;
    double position;
};

void PrintTo(const SeekCase& c, std::ostream* os) {
    *os << "seek to " << c.fraction;
}

class StudioPlaybackSeek : public StudioPlaybackTest, public ::testing::WithParamInterface<SeekCase> {};

TEST_P(StudioPlaybackSeek, ClampsTheFractionAndPlaysFromThere) {
    const auto [fraction, position] = GetParam();
    const std::vector<float> original = ramp(4000, 1e-4f);
    load(original);
    playback.setSource(PlaybackSource::Original);
    playback.setPosition(fraction);
    EXPECT_EQ(playback.position(), position);

    // Looping is on, so a seek to 1.0 reads sample 0 instead of stopping; a seek to 0.25 reads
    // sample 1000.
    playback.start(true);
    const Block block = play(1);
    ASSERT_EQ(block.produced, 1);
    // Seeking to the very end loops straight back to the start.
    const size_t expected = position < 1.0 ? static_cast<size_t>(position * 4000.0) : 0;
    EXPECT_EQ(block.out[0], original[expected]);
}

// Fractions below 0 and NaN clamp to 0; fractions above 1 clamp to 1.
INSTANTIATE_TEST_SUITE_P(Fractions, StudioPlaybackSeek,
                         ::testing::Values(SeekCase{0.25, 0.25}, SeekCase{-0.5, 0.0}, SeekCase{1.5, 1.0},
                                           SeekCase{std::numeric_limits<double>::quiet_NaN(), 0.0}));

TEST_F(StudioPlaybackTest, PositionIsZeroWithoutATake) {
    playback.setPosition(0.5);
    EXPECT_EQ(playback.position(), 0.0);
}

TEST_F(StudioPlaybackTest, LiveTakesNewParametersAtTheNextBlock) {
    load(std::vector<float>(48000, 0.5f));
    playback.setSource(PlaybackSource::Live);
    playback.start(false);
    // With every stage off, Live passes the 0.5 input through unchanged.
    EXPECT_EQ(play(480).out, std::vector<float>(480, 0.5f));

    ChainParams muted = allStagesOff();
    muted.input.mute = true;
    // Published mid-play; the next block picks it up and starts near the old level.
    playback.paramsHandOver().publish(muted);
    const Block block = play(2048);
    // The mute ramps down over 30 ms (1440 samples).
    EXPECT_GT(block.out[0], 0.4f);
    // Sample 1500 is past the 1440-sample ramp.
    EXPECT_EQ(block.out[1500], 0.0f);
    EXPECT_EQ(block.out.back(), 0.0f);
}

// The chain drops its noise profile whenever it is prepared for a new take;
// the profile it was given must come back without being handed over again.
TEST(StudioPlayback, NoiseProfileSurvivesLoadingTheNextTake) {
    ChainParams classic = allStagesOff();
    classic.noise.level = 2;
    classic.noise.engine = 0;
    NoiseProfile loudRoom;
    loudRoom.count = 257;  // bins of the 512-sample frame at 48 kHz
    std::fill_n(loudRoom.values.begin(), loudRoom.count, 1.0f);
    const auto original = test::whiteNoise(9600, 0.05, 3);
    // Each call builds its own lock and playback, so runs share no chain state. It loads the take
    // loads times, renders 4800 Live samples and returns their RMS, the square root of the mean
    // square.
    const auto liveRms = [&](bool withProfile, int loads) {
        SpinLock otherLock;
        StudioPlayback other(otherLock);
        other.paramsHandOver().publish(classic);
        if (withProfile) other.noiseProfileHandOver().publish(loudRoom);
        for (int i = 0; i < loads; ++i) other.setPlaybackBuffers(original, {}, 48000.0);
        other.setSource(PlaybackSource::Live);
        std::vector<float> out(4800);
        other.renderBlock(out.data(), 4800, 48000.0, 1.0f);
        double sum = 0.0;
        for (float s : out) sum += static_cast<double>(s) * s;
        return std::sqrt(sum / 4800.0);
    };

    const double reloaded = liveRms(true, 2);
    // Loading twice must give bit-identical output to loading once, so the profile comes back
    // after every preparation.
    EXPECT_EQ(reloaded, liveRms(true, 1));
    // The profile makes a difference at all: the room it describes is loud.
    EXPECT_LT(reloaded, 0.5 * liveRms(false, 1));
}

TEST_F(StudioPlaybackTest, LiveTakesANoiseProfileHandedOverWhilePlaying) {
    load(test::whiteNoise(9600, 0.05, 3));
    playback.setSource(PlaybackSource::Live);
    playback.start(false);
    play(480);
    NoiseProfile profile;
    profile.count = 257;
    playback.noiseProfileHandOver().publish(profile);
    play(480);
    // The block after publishing took the profile, so nothing new is left waiting in the
    // hand-over.
    EXPECT_EQ(playback.noiseProfileHandOver().takeNew(), nullptr);
}

}  // namespace
}  // namespace vmp
