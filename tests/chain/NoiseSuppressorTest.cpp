/*
 * Tests for NoiseSuppressor that feed it one sample at a time after prepare, setLevel and
 * setEngine, in that order. At 48 kHz with engine 1, the output is checked sample by sample
 * against a separate RnnoiseNetwork run over the same clamped frames. Other settings exercise the
 * classic spectral filter: its attenuation against a noise floor, its delay, and how it takes,
 * learns and keeps a noise profile across level, engine and reset changes.
 */
#include "chain/NoiseSuppressor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "chain/RnnoiseNetwork.h"
#include "tests/chain/TestSignals.h"

namespace vmp {
namespace {

using test::voiceLike;
using test::whiteNoise;

// Network frame size; at 48 kHz the level 1 output is built from input delayed by one and two of
// these frames.
constexpr int kFrame = NoiseSuppressor::kFrame;
constexpr double kPi = 3.14159265358979323846;
constexpr float kScale = 32767.0f;

// Pure sine with phase zero at sample 0; amplitude is linear in ±1 scale.
std::vector<float> sine(size_t count, double freq, double rate, double amplitude) {
    std::vector<float> samples(count);
    for (size_t n = 0; n < count; ++n)
        samples[n] =
            static_cast<float>(amplitude * std::sin(2.0 * kPi * freq * static_cast<double>(n) / rate));
    return samples;
}

// Calls process once per sample, so any delay inside the suppressor shows up as a shift in the
// returned vector.
std::vector<float> run(NoiseSuppressor& suppressor, const std::vector<float>& input) {
    std::vector<float> output(input.size());
    for (size_t n = 0; n < input.size(); ++n) output[n] = suppressor.process(input[n]);
    return output;
}

// Sum of squares over the half-open range [from, to); callers subtract the suppressor's latency
// from the input range to line it up with the output.
double energy(const std::vector<float>& samples, size_t from, size_t to) {
    double sum = 0.0;
    for (size_t n = from; n < to; ++n) sum += static_cast<double>(samples[n]) * samples[n];
    return sum;
}

// What a network of its own makes of the same frames, clamped and in 16-bit scale.
struct Reference {
    // Holds only whole frames; the tail after the last full frame stays zero from resize.
    std::vector<float> wet;  // network output back in ±1 scale
    // One speech probability per whole frame, in order, as processFrame returns it.
    std::vector<float> probabilities;
};

// Runs a fresh network of its own over the input, so the suppressor's wet path can be compared
// without sharing state. If create fails it returns empty vectors, which the tests check with
// ASSERT_FALSE(ref.wet.empty()).
Reference referenceNetwork(const std::vector<float>& input) {
    auto network = RnnoiseNetwork::create();
    Reference ref;
    if (!network) return ref;
    ref.wet.resize(input.size());
    std::vector<float> in(kFrame), out(kFrame);
    for (size_t at = 0; at + kFrame <= input.size(); at += kFrame) {
        // Clamping happens before scaling, so a sample of 1.3 reaches the network as 32767, not
        // 42597.
        for (int i = 0; i < kFrame; ++i) in[i] = std::clamp(input[at + i], -1.0f, 1.0f) * kScale;
        ref.probabilities.push_back(network->processFrame(in.data(), out.data()));
        for (int i = 0; i < kFrame; ++i) ref.wet[at + i] = out[i] / kScale;
    }
    return ref;
}

// Level and engine are set after prepare, matching how every test configures a suppressor.
NoiseSuppressor& prepared(NoiseSuppressor& s, double rate, int level, int engine) {
    s.prepare(rate);
    s.setLevel(level);
    s.setEngine(engine);
    return s;
}

TEST(NoiseSuppressor, LevelZeroPassesSamplesUntouched) {
    const auto input = whiteNoise(4000, 0.3, 1);
    for (double rate : {48000.0, 44100.0}) {
        for (int engine : {0, 1}) {
            NoiseSuppressor s;
            prepared(s, rate, 0, engine);
            // At level 0 the suppressor adds no delay, so the output must equal the input exactly
            // at both rates and both engines.
            EXPECT_EQ(s.latencySamples(), 0);
            EXPECT_EQ(run(s, input), input) << rate << " Hz, engine " << engine;
        }
    }
}

struct LatencyCase {
    double rate;
    int level;
    int engine;
    // Whether the network is usable at this rate; the table expects this only for 48000 and
    // 48000.4 Hz, not 47998.
    bool neural;
    // Expected FFT length of the classic filter: 256 at 16 kHz, 512 at 44.1 and 48 kHz, 1024 at 96
    // kHz.
    int frameLength;
    // With the network, levels 1 and 2 give 960, and level 3 gives 1472 = 960 + 512, one more
    // frame length. Without it, the latency is the frame length alone.
    int latency;
};

TEST(NoiseSuppressor, LatencyFollowsRateLevelAndEngine) {
    const LatencyCase cases[] = {
        {48000.0, 1, 1, true, 512, 960},  {48000.0, 2, 1, true, 512, 960},
        {48000.0, 3, 1, true, 512, 1472}, {48000.0, 2, 0, true, 512, 512},
        {48000.4, 2, 1, true, 512, 960},  {44100.0, 2, 1, false, 512, 512},
        {44100.0, 3, 1, false, 512, 512}, {96000.0, 2, 1, false, 1024, 1024},
        {16000.0, 2, 1, false, 256, 256}, {47998.0, 1, 1, false, 512, 512},
    };
    for (const LatencyCase& c : cases) {
        NoiseSuppressor s;
        prepared(s, c.rate, c.level, c.engine);
        EXPECT_EQ(s.neuralAvailable(), c.neural) << c.rate;
        EXPECT_EQ(s.frameLength(), c.frameLength) << c.rate;
        EXPECT_EQ(s.bins(), c.frameLength / 2 + 1) << c.rate;
        EXPECT_EQ(s.latencySamples(), c.latency)
            << c.rate << " Hz, level " << c.level << ", engine " << c.engine;
    }
}

TEST(NoiseSuppressor, LightLevelAddsTheDrySignalOneFrameLate) {
    // Loud enough that some samples go beyond ±1 and must be clamped for the network only.
    std::vector<float> input = voiceLike(120, 12000.0 / kScale);
    const auto noise = whiteNoise(input.size(), 0.01, 2);
    for (size_t n = 0; n < input.size(); ++n) input[n] += noise[n];
    input.resize(input.size() + 60 * kFrame, 0.0f);  // a pause: level 1 must not attenuate it
    // Proves some input exceeds ±1, so the clamp inside referenceNetwork is actually exercised.
    ASSERT_GT(*std::max_element(input.begin(), input.end()), 1.0f);

    const Reference ref = referenceNetwork(input);
    ASSERT_FALSE(ref.wet.empty());
    NoiseSuppressor s;
    prepared(s, 48000.0, 1, 1);
    ASSERT_TRUE(s.neuralAvailable());
    const auto output = run(s, input);

    // Dry signal gain: 10^-0.7 ≈ 0.1995, about -14 dB in amplitude.
    const float dryMix = std::pow(10.0f, -0.7f);
    EXPECT_NEAR(dryMix, 0.1995f, 1e-4f);
    for (size_t n = 0; n < input.size(); ++n) {
        // Wet output lags the input by one frame, dry by two; before that, each contributes zero.
        const float wet = n >= kFrame ? ref.wet[n - kFrame] : 0.0f;
        const float dry = n >= 2 * kFrame ? input[n - 2 * kFrame] : 0.0f;
        ASSERT_NEAR(output[n], dry * dryMix + wet, 1e-6f) << "sample " << n;
    }
    // Exact equality: the suppressor's reported probability must be the network's value for the
    // last whole frame.
    EXPECT_EQ(s.speechProbability(), ref.probabilities.back());
    // The dry signal of the last frame was silent: nothing to measure against.
    EXPECT_EQ(s.noiseReductionDb(), 0.0f);
}

TEST(NoiseSuppressor, BalancedLevelHoldsFullGainForTwentyFramesThenRampsDown) {
    std::vector<float> input = voiceLike(300, 3000.0 / kScale);
    const auto noise = whiteNoise(100 * kFrame, 0.005, 5);
    input.insert(input.end(), noise.begin(), noise.end());

    const Reference ref = referenceNetwork(input);
    ASSERT_FALSE(ref.wet.empty());
    // Index of the last network frame whose speech probability is above 0.7, where the pause
    // countdown starts.
    int lastSpeech = -1;
    for (int f = 0; f < static_cast<int>(ref.probabilities.size()); ++f)
        if (ref.probabilities[f] > 0.7f) lastSpeech = f;
    ASSERT_GE(lastSpeech, 0);
    // Needs at least 30 frames after the last speech frame to cover the hold, the ramp and the
    // settled pause.
    ASSERT_LT(lastSpeech + 30, static_cast<int>(ref.probabilities.size()));

    NoiseSuppressor s;
    prepared(s, 48000.0, 2, 1);
    const auto output = run(s, input);

    // Frame f of the network comes out during the next frame, multiplied by the pause gain.
    const float pauseGain = std::pow(10.0f, -1.5f);
    int checked = 0;
    for (int f = lastSpeech + 1; f <= lastSpeech + 30; ++f) {
        for (int i = 0; i < kFrame; ++i) {
            const size_t at = static_cast<size_t>(f) * kFrame + i;
            const float wet = ref.wet[at];
            // Near-silent wet samples are skipped so the ratio below is not dominated by division
            // by almost zero.
            if (std::abs(wet) < 1e-8f) continue;
            float expected = 1.0f;
            if (f == lastSpeech + 20)
                expected = 1.0f + static_cast<float>(i + 1) * (pauseGain - 1.0f) / kFrame;
            if (f > lastSpeech + 20) expected = pauseGain;
            // output is shifted by one frame because the network's frame f leaves the suppressor
            // during frame f + 1.
            ASSERT_NEAR(output[at + kFrame] / wet, expected, 1e-4f)
                << "frame " << f - lastSpeech << ", sample " << i;
            ++checked;
        }
    }
    // Guards against the skip above leaving too few samples: more than 20 frames' worth must have
    // been compared.
    EXPECT_GT(checked, 20 * kFrame);
}

// The classic filter alone: engine 0 at 48 kHz, or any engine away from 48 kHz.
// Unseeded, the estimate starts low and climbs only 1.5 dB per second, so it
// needs many seconds; seeded from a recording of the room it is there at once.
struct ClassicCase {
    double rate;
    int engine;
    int level;
    bool seeded;
    double seconds;
    // Expected output-to-input energy ratio in dB. The table uses -14 at level 1, -26 at level 2
    // and -42 at level 3; the test accepts 1 dB below and 6 dB above.
    double floorDb;
};

TEST(NoiseSuppressor, ClassicFilterLowersSteadyNoiseToAboutItsFloor) {
    const ClassicCase cases[] = {
        {48000.0, 0, 1, true, 3.0, -14.0},   {44100.0, 1, 2, true, 3.0, -26.0},
        {48000.0, 0, 2, true, 3.0, -26.0},   {16000.0, 0, 3, true, 3.0, -42.0},
        {16000.0, 0, 2, false, 20.0, -26.0},
    };
    for (const ClassicCase& c : cases) {
        NoiseSuppressor s;
        prepared(s, c.rate, c.level, c.engine);
        // Confirms the network is not running, so only the classic filter shapes the output.
        ASSERT_FALSE(s.engine() == 1 && s.neuralAvailable());
        if (c.seeded) {
            // One second of room noise at the same level as the test signal but with another seed.
            const auto room = whiteNoise(static_cast<size_t>(c.rate), 0.05, 10);
            s.learnNoiseProfile(room.data(), static_cast<int>(room.size()));
        }
        const size_t count = static_cast<size_t>(c.seconds * c.rate);
        const auto input = whiteNoise(count, 0.05, 11);
        // The last second, lined up with the delay; the meter averaged over it.
        const size_t from = count - static_cast<size_t>(c.rate);
        std::vector<float> output(count);
        double meter = 0.0;
        for (size_t n = 0; n < count; ++n) {
            output[n] = s.process(input[n]);
            if (n >= from) meter += s.noiseReductionDb();
        }
        // Average of the per-sample meter over the last second, compared with the measured ratio
        // to within 1 dB.
        meter /= static_cast<double>(count - from);
        const size_t delay = static_cast<size_t>(s.latencySamples());
        const double measuredDb =
            10.0 * std::log10(energy(output, from, count) / energy(input, from - delay, count - delay));
        EXPECT_GT(measuredDb, c.floorDb - 1.0) << c.rate << " Hz, level " << c.level;
        EXPECT_LT(measuredDb, c.floorDb + 6.0) << c.rate << " Hz, level " << c.level;
        EXPECT_NEAR(meter, measuredDb, 1.0) << c.rate << " Hz, level " << c.level;
    }
}

TEST(NoiseSuppressor, ClassicFilterKeepsASteadyToneInNoise) {
    const double rate = 44100.0;
    NoiseSuppressor s;
    prepared(s, rate, 2, 1);
    const size_t noiseOnly = static_cast<size_t>(rate);
    const size_t total = static_cast<size_t>(2.5 * rate);
    auto input = whiteNoise(total, 0.003, 12);
    const auto tone = sine(total, 1003.0, rate, 0.1);
    // The tone starts after one second of noise only, giving the filter time to estimate the noise
    // first.
    for (size_t n = noiseOnly; n < total; ++n) input[n] += tone[n];
    const auto output = run(s, input);

    // Amplitude of the tone in the last second, found by correlating with it.
    const size_t delay = static_cast<size_t>(s.latencySamples());
    double in = 0.0, out = 0.0;
    for (size_t n = total - static_cast<size_t>(rate); n < total; ++n) {
        in += static_cast<double>(input[n - delay]) * tone[n - delay];
        out += static_cast<double>(output[n]) * tone[n - delay];
    }
    // Ratio of the correlations is the tone's gain through the filter; it must stay within 1 dB of
    // unity.
    EXPECT_NEAR(20.0 * std::log10(out / in), 0.0, 1.0);
}

TEST(NoiseSuppressor, ClassicFilterRebuildsACleanSignalDelayedByOneFrameLength) {
    for (double rate : {16000.0, 48000.0, 96000.0}) {
        NoiseSuppressor s;
        prepared(s, rate, 2, 0);
        const int n = s.frameLength();
        // A quiet room, so that the signal passes at nearly full gain.
        const std::vector<float> quiet(static_cast<size_t>(s.bins()), 1e-12f);
        // A tiny profile of the right length makes the noise estimate negligible against the
        // signal.
        s.setNoiseProfile(quiet.data(), static_cast<int>(quiet.size()));
        const size_t count = static_cast<size_t>(rate / 2);
        auto input = sine(count, 441.0, rate, 0.3);
        const auto second = sine(count, 2513.0, rate, 0.2);
        for (size_t i = 0; i < count; ++i) input[i] += second[i];
        const auto output = run(s, input);
        double error = 0.0;
        // The first two frame lengths are skipped as start-up; the remainder is compared with the
        // input delayed by one frame length.
        for (size_t i = 2 * n; i < count; ++i)
            error += std::pow(static_cast<double>(output[i]) - input[i - n], 2.0);
        // Residual error relative to the signal must be below -40 dB at every rate.
        EXPECT_LT(10.0 * std::log10(error / energy(input, n, count - n)), -40.0) << rate;
    }
}

TEST(NoiseSuppressor, ClassicFilterDelaysAClickByOneFrameLength) {
    for (double rate : {16000.0, 44100.0, 96000.0}) {
        NoiseSuppressor s;
        prepared(s, rate, 1, 1);
        const std::vector<float> quiet(static_cast<size_t>(s.bins()), 1e-12f);
        s.setNoiseProfile(quiet.data(), static_cast<int>(quiet.size()));
        std::vector<float> input(8192, 0.0f);
        const size_t clickAt = 1000;
        input[clickAt] = 0.5f;
        const auto output = run(s, input);
        const auto peak = std::max_element(output.begin(), output.end(),
                                           [](float a, float b) { return std::abs(a) < std::abs(b); });
        // The loudest output sample must sit exactly latencySamples after the click.
        EXPECT_EQ(static_cast<size_t>(peak - output.begin()),
                  clickAt + static_cast<size_t>(s.latencySamples()))
            << rate;
        EXPECT_NEAR(*peak, 0.5f, 0.01f) << rate;
    }
}

TEST(NoiseSuppressor, NoiseProfileIsTakenOnlyWithTheRightLength) {
    NoiseSuppressor s;
    prepared(s, 48000.0, 2, 0);
    const int bins = s.bins();
    // 257 = 512 / 2 + 1 bins at 48 kHz.
    ASSERT_EQ(bins, 257);
    const std::vector<float> initial = s.noiseProfile();
    // Before any input, every bin holds 1e-9.
    ASSERT_EQ(initial, std::vector<float>(257, 1e-9f));

    const std::vector<float> wrong(static_cast<size_t>(bins) + 1, 0.5f);
    // Counts one off in either direction, zero or negative leave the profile unchanged.
    for (int count : {bins + 1, bins - 1, 0, -1}) {
        s.setNoiseProfile(wrong.data(), count);
        EXPECT_EQ(s.noiseProfile(), initial) << count;
    }
    s.setNoiseProfile(nullptr, bins);
    EXPECT_EQ(s.noiseProfile(), initial);

    std::vector<float> values(static_cast<size_t>(bins), 2e-6f);
    values[3] = std::numeric_limits<float>::quiet_NaN();
    values[4] = 0.0f;
    values[5] = -1.0f;
    values[6] = std::numeric_limits<float>::infinity();
    s.setNoiseProfile(values.data(), bins);
    const std::vector<float> taken = s.noiseProfile();
    // NaN, zero, negative and infinite entries each become 1e-12, while valid entries are kept as
    // given.
    for (int k = 0; k < bins; ++k) EXPECT_EQ(taken[k], k >= 3 && k <= 6 ? 1e-12f : 2e-6f) << k;
}

TEST(NoiseSuppressor, ASeededProfileIsTrackedInsteadOfReplacedByTheFirstFrame) {
    // One frame of silence: a fresh filter takes the frame's power as its noise,
    // a seeded one moves its estimate a tenth of the way towards the smoothed power.
    NoiseSuppressor fresh, seeded;
    prepared(fresh, 48000.0, 2, 0);
    prepared(seeded, 48000.0, 2, 0);
    const std::vector<float> ones(static_cast<size_t>(seeded.bins()), 1.0f);
    seeded.setNoiseProfile(ones.data(), seeded.bins());
    // 256 samples is one hop, half of the 512-sample frame, enough for one analysis frame to run.
    for (int i = 0; i < 256; ++i) {
        fresh.process(0.0f);
        seeded.process(0.0f);
    }
    // A silent frame taken as noise gives the lowest value, 1e-12, in every bin.
    for (float v : fresh.noiseProfile()) EXPECT_EQ(v, 1e-12f);
    // 0.9 · 1 + 0.1 · 0.7 = 0.97 in every bin.
    for (float v : seeded.noiseProfile()) EXPECT_FLOAT_EQ(v, 0.9f + 0.1f * 0.7f);
}

TEST(NoiseSuppressor, LearnsTheNoisePowerOfARecording) {
    NoiseSuppressor s;
    prepared(s, 48000.0, 2, 0);
    const int n = s.frameLength();
    const double rms = 0.02;
    const auto room = whiteNoise(48000 * 4, rms, 21);

    // One sample fewer than a frame is too short to learn from, and a null pointer is ignored;
    // both leave the initial 1e-9 profile.
    s.learnNoiseProfile(room.data(), n - 1);
    EXPECT_EQ(s.noiseProfile(), std::vector<float>(257, 1e-9f));
    s.learnNoiseProfile(nullptr, n * 4);
    EXPECT_EQ(s.noiseProfile(), std::vector<float>(257, 1e-9f));

    s.learnNoiseProfile(room.data(), static_cast<int>(room.size()));
    // White noise through the square-root Hann window and an unscaled FFT:
    // the expected power per bin is rms² · Σ window² = rms² · N / 2.
    const auto profile = s.noiseProfile();
    double mean = 0.0;
    // The DC and Nyquist bins, k = 0 and bins - 1, are left out of the mean.
    for (int k = 1; k < s.bins() - 1; ++k) mean += profile[k];
    mean /= s.bins() - 2;
    // Expected power per bin: 0.02² · 512 / 2 = 0.1024; the mean must be within 5% of it.
    EXPECT_NEAR(mean / (rms * rms * n / 2.0), 1.0, 0.05);

    // A learned estimate is used at once: the first frames of that noise are already at the floor.
    const auto output = run(s, room);
    const size_t firstTenth = room.size() / 10;
    // The first 0.4 s, 19200 samples, must already be at least 20 dB down.
    EXPECT_LT(10.0 * std::log10(energy(output, 0, firstTenth) / energy(room, 0, firstTenth)), -20.0);
}

TEST(NoiseSuppressor, LevelAndEngineChangesKeepTheNoiseEstimateButClearTheFrames) {
    NoiseSuppressor s;
    prepared(s, 44100.0, 2, 0);
    const auto noise = whiteNoise(44100, 0.05, 31);
    run(s, noise);
    const auto learned = s.noiseProfile();
    // Makes sure the estimate moved away from its initial value, otherwise the equality checks
    // below prove nothing.
    ASSERT_NE(learned, std::vector<float>(learned.size(), 1e-9f));

    s.setLevel(3);
    EXPECT_EQ(s.noiseProfile(), learned);
    // The frames are cleared: a hop of silence comes out first.
    for (int i = 0; i < s.frameLength() / 2; ++i) ASSERT_EQ(s.process(0.7f), 0.0f) << i;
    const auto afterLevel = s.noiseProfile();
    s.setEngine(1);
    s.setLevel(1);
    s.reset();
    EXPECT_EQ(s.noiseProfile(), afterLevel);
}

TEST(NoiseSuppressor, SettingTheSameEngineAgainChangesNothing) {
    struct Case {
        int newEngine;
        bool sameOutput;
    };
    const auto input = voiceLike(40, 0.1);
    // Setting engine 1 again mid-run must leave the output identical to an untouched suppressor;
    // switching to 0 must change it.
    for (const Case c : {Case{1, true}, Case{0, false}}) {
        NoiseSuppressor a, b;
        prepared(a, 48000.0, 2, 1);
        prepared(b, 48000.0, 2, 1);
        std::vector<float> outA(input.size()), outB(input.size());
        for (size_t n = 0; n < input.size(); ++n) {
            if (n == input.size() / 2) b.setEngine(c.newEngine);
            outA[n] = a.process(input[n]);
            outB[n] = b.process(input[n]);
        }
        EXPECT_EQ(outA == outB, c.sameOutput) << c.newEngine;
    }
}

TEST(NoiseSuppressor, ResetReturnsTheNetworkToItsStartingState) {
    const auto speech = voiceLike(60, 0.1);
    const auto input = whiteNoise(30 * kFrame, 0.02, 41);
    NoiseSuppressor used, fresh;
    prepared(used, 48000.0, 1, 1);
    prepared(fresh, 48000.0, 1, 1);
    run(used, speech);
    used.reset();
    // Exact equality: after reset, no state from the speech run may affect the output.
    EXPECT_EQ(run(used, input), run(fresh, input));
}

TEST(NoiseSuppressor, UnpreparedSuppressorPassesThrough) {
    NoiseSuppressor s;
    // Before prepare, level is 2 and engine is 1, the network is unavailable, samples pass
    // unchanged and there is no profile.
    EXPECT_EQ(s.level(), 2);
    EXPECT_EQ(s.engine(), 1);
    EXPECT_FALSE(s.neuralAvailable());
    for (float x : {0.25f, -0.5f}) EXPECT_EQ(s.process(x), x);
    EXPECT_TRUE(s.noiseProfile().empty());
}

}  // namespace
}  // namespace vmp
