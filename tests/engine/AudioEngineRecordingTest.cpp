// A/B recording driven by the engine's demo input (deterministic, no server)
// and, for a device at 44100 Hz, by a throw-away PulseAudio server.
#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "chain/Decibels.h"
#include "engine/AudioEngine.h"
#include "engine/DemoVoice.h"
#include "tests/chain/TestSignals.h"
#include "tests/support/PulseAudioServer.h"
#include "tests/support/TemporaryPath.h"

namespace vmp {
namespace {

// One step of a 24-bit sample.
constexpr float kQuantum = 1.0f / 8388608.0f;

struct Take {
    std::vector<float> samples;
    double rate = 0.0;
    int bits = 0;
    int channels = 0;
};

Take readTake(const juce::File& file) {
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader(
        wav.createReaderFor(file.createInputStream().release(), true));
    if (reader == nullptr) return {};
    const int length = static_cast<int>(reader->lengthInSamples);
    juce::AudioBuffer<float> buffer(1, length);
    reader->read(&buffer, 0, length, 0, true, false);
    const float* data = buffer.getReadPointer(0);
    return {std::vector<float>(data, data + length), reader->sampleRate,
            static_cast<int>(reader->bitsPerSample), static_cast<int>(reader->numChannels)};
}

struct Pair {
    juce::File original;
    juce::File processed;
};

// Every pair in the folder by its processed take, in name order. A file
// without its partner fails the test.
std::vector<Pair> pairsIn(const juce::File& folder) {
    auto files = folder.findChildFiles(juce::File::findFiles, false, "*.wav");
    files.sort();
    std::vector<Pair> pairs;
    for (const auto& file : files) {
        if (!file.getFileName().contains("_bearbeitet")) continue;
        pairs.push_back({file.getSiblingFile(file.getFileName().replace("_bearbeitet", "_original")), file});
        EXPECT_TRUE(pairs.back().original.existsAsFile()) << file.getFileName();
    }
    EXPECT_EQ(static_cast<size_t>(files.size()), 2 * pairs.size());
    return pairs;
}

std::map<juce::String, juce::MemoryBlock> contentsOf(const juce::File& folder) {
    std::map<juce::String, juce::MemoryBlock> contents;
    for (const auto& file : folder.findChildFiles(juce::File::findFiles, false))
        file.loadFileAsData(contents[file.getFileName()]);
    return contents;
}

float largestDifference(const std::vector<float>& a, const std::vector<float>& b) {
    float largest = 0.0f;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        largest = std::max(largest, std::abs(a[i] - b[i]));
    return largest;
}

std::vector<float> clipped(std::vector<float> samples, float gain) {
    for (float& s : samples) s = std::clamp(s * gain, -1.0f, 1.0f);
    return samples;
}

int chainLatency(const ChainParams& params, double sampleRate) {
    VoiceChain chain;
    chain.configure(params);
    chain.prepare(sampleRate);
    return chain.latencySamples();
}

ChainParams withOutputGain(float db) {
    ChainParams p = test::allStagesOff();
    p.output.gainDb = db;
    return p;
}

// Every stage off but the limiter, whose look-ahead delays the voice without
// changing it while it stays below the ceiling.
ChainParams delayOnly(float outputGainDb) {
    ChainParams p = withOutputGain(outputGainDb);
    p.limiter.enabled = true;
    return p;
}

// The lag of b behind a at which the two agree best, searched up to maxLag.
int bestLag(const std::vector<float>& a, const std::vector<float>& b, int maxLag) {
    int best = 0;
    double bestSum = -1.0;
    for (int lag = 0; lag <= maxLag; ++lag) {
        double sum = 0.0;
        for (size_t i = 0; i + static_cast<size_t>(lag) < b.size() && i < a.size(); ++i)
            sum += static_cast<double>(a[i]) * b[i + static_cast<size_t>(lag)];
        if (sum > bestSum) std::tie(best, bestSum) = std::tie(lag, sum);
    }
    return best;
}

class EngineRecording : public ::testing::Test {
  protected:
    void SetUp() override {
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
        engine_ = std::make_unique<AudioEngine>();
    }

    void TearDown() override {
        engine_.reset();
        folder_.deleteRecursively();
    }

    // From here on the demo voice is the microphone, processed with params.
    void startDemo(const ChainParams& params) {
        engine_->publishParams(params);
        engine_->feedDemoInput(0.0);
    }

    // Feeds the demo voice at the pace of a device (the takes' buffers hold
    // about a second, and a faster feed would outrun the recorder thread) and
    // returns what it fed.
    std::vector<float> feed(double seconds) {
        std::vector<float> fed;
        const double started = juce::Time::getMillisecondCounterHiRes();
        for (int piece = 1; piece <= static_cast<int>(std::lround(seconds * 20.0)); ++piece) {
            engine_->feedDemoInput(0.05);
            const std::vector<float> same = voice_.generate(0.05);
            fed.insert(fed.end(), same.begin(), same.end());
            const double due = started + piece * 50.0;
            const double now = juce::Time::getMillisecondCounterHiRes();
            if (due > now) juce::Thread::sleep(static_cast<int>(due - now));
        }
        return fed;
    }

    juce::File folder_ = test::uniqueTemporaryPath("vmp-recording");
    std::unique_ptr<AudioEngine> engine_;
    // Runs in step with the engine's demo voice.
    DemoVoice voice_;
};

TEST_F(EngineRecording, TakesHoldTheRawAndTheProcessedVoiceWithoutThePausedStretch) {
    const float gain = dbToGain(-6.0f);
    startDemo(withOutputGain(-6.0f));

    const auto before = juce::Time::getCurrentTime();
    ASSERT_EQ(engine_->startRecording(folder_), "");
    EXPECT_TRUE(engine_->isRecording());
    std::vector<float> expected = feed(1.0);
    engine_->setRecordingPaused(true);
    EXPECT_TRUE(engine_->isRecordingPaused());
    feed(0.5);
    engine_->setRecordingPaused(false);
    const std::vector<float> afterPause = feed(1.0);
    expected.insert(expected.end(), afterPause.begin(), afterPause.end());
    EXPECT_DOUBLE_EQ(engine_->recordedSeconds(), 2.0);
    engine_->stopRecording();
    const auto after = juce::Time::getCurrentTime();
    EXPECT_FALSE(engine_->isRecording());

    const auto pairs = pairsIn(folder_);
    ASSERT_EQ(pairs.size(), 1u);
    std::set<juce::String> names;
    for (auto t = before; t.toMilliseconds() / 1000 <= after.toMilliseconds() / 1000;
         t += juce::RelativeTime(1.0))
        names.insert("Aufnahme_" + t.formatted("%Y-%m-%d_%H-%M-%S") + "_original.wav");
    EXPECT_TRUE(names.count(pairs[0].original.getFileName()) == 1) << pairs[0].original.getFileName();

    const Take a = readTake(pairs[0].original);
    const Take b = readTake(pairs[0].processed);
    for (const Take* take : {&a, &b}) {
        EXPECT_EQ(take->rate, 48000.0);
        EXPECT_EQ(take->bits, 24);
        EXPECT_EQ(take->channels, 1);
        EXPECT_EQ(take->samples.size(), 96000u);
    }
    EXPECT_LE(largestDifference(a.samples, clipped(expected, 1.0f)), kQuantum);
    EXPECT_LE(largestDifference(b.samples, clipped(expected, gain)), 2.0f * kQuantum);
}

// Fed far faster than a device would, the takes' buffers overflow: the
// pieces that could not go into both takes are counted, and the recorded time
// is what the files hold.
TEST_F(EngineRecording, PiecesTheDiskCannotTakeAreCountedAndLeftOutOfTheTime) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "under ThreadSanitizer the feed is too slow to outrun the recorder thread";
#endif
    startDemo(test::allStagesOff());
    ASSERT_EQ(engine_->startRecording(folder_), "");
    engine_->feedDemoInput(5.0);
    const double seconds = engine_->recordedSeconds();
    const int drops = engine_->recordingDrops();
    engine_->stopRecording();

    EXPECT_GT(drops, 0);
    EXPECT_LT(seconds, 5.0);
    const auto pairs = pairsIn(folder_);
    ASSERT_EQ(pairs.size(), 1u);
    const Take a = readTake(pairs[0].original);
    const Take b = readTake(pairs[0].processed);
    EXPECT_EQ(a.samples.size(), b.samples.size());
    EXPECT_DOUBLE_EQ(static_cast<double>(a.samples.size()), seconds * 48000.0);
    EXPECT_EQ(static_cast<double>(a.samples.size() + static_cast<size_t>(drops) * DemoVoice::kBlockSize),
              5.0 * 48000.0);
    // A new recording starts its count afresh.
    ASSERT_EQ(engine_->startRecording(folder_), "");
    EXPECT_EQ(engine_->recordingDrops(), 0);
}

struct LagCase {
    const char* name;
    ChainParams params;
    // The filters of a full chain shift the voice's phase a little.
    int tolerance;
};

void PrintTo(const LagCase& c, std::ostream* os) {
    *os << c.name;
}

class EngineRecordingLag : public EngineRecording, public ::testing::WithParamInterface<LagCase> {};

// Take B is what the cable hears: the chain's output, stored without
// shifting it back by the chain's delay.
TEST_P(EngineRecordingLag, TakeBLagsTakeAByTheChainLatency) {
    const ChainParams& params = GetParam().params;
    startDemo(params);
    ASSERT_EQ(engine_->startRecording(folder_), "");
    feed(2.0);
    engine_->stopRecording();

    const auto pairs = pairsIn(folder_);
    ASSERT_EQ(pairs.size(), 1u);
    const Take a = readTake(pairs[0].original);
    const Take b = readTake(pairs[0].processed);
    ASSERT_EQ(a.samples.size(), b.samples.size());
    const int latency = chainLatency(params, 48000.0);
    EXPECT_GT(latency, 0);
    EXPECT_NEAR(bestLag(a.samples, b.samples, 4000), latency, GetParam().tolerance);
}

INSTANTIATE_TEST_SUITE_P(Chains, EngineRecordingLag,
                         ::testing::Values(LagCase{"LimiterOnly", delayOnly(-12.0f), 0},
                                           LagCase{"Defaults", defaultChainParams(), 8}),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

// A restart ends the running pair; a pair that already has the new pair's
// time stamp (a start within the same second) keeps its files untouched.
TEST_F(EngineRecording, ANewPairNeverWritesIntoAnEarlierOne) {
    startDemo(test::allStagesOff());
    ASSERT_EQ(engine_->startRecording(folder_), "");
    feed(0.5);
    engine_->stopRecording();
    const auto first = pairsIn(folder_);
    ASSERT_EQ(first.size(), 1u);
    // Copies of that pair under the stamps of the next seconds, so the starts
    // below meet an existing pair whenever they happen.
    const auto now = juce::Time::getCurrentTime();
    for (int second = 0; second < 10; ++second) {
        const auto base = "Aufnahme_" + (now + juce::RelativeTime(second)).formatted("%Y-%m-%d_%H-%M-%S");
        for (const auto& [tag, source] : {std::pair{"_original.wav", first[0].original},
                                          std::pair{"_bearbeitet.wav", first[0].processed}}) {
            const auto copy = folder_.getChildFile(base + tag);
            if (!copy.exists()) {
                ASSERT_TRUE(source.copyFileTo(copy));
            }
        }
    }
    const auto earlier = contentsOf(folder_);

    ASSERT_EQ(engine_->startRecording(folder_), "");
    feed(0.25);
    ASSERT_EQ(engine_->startRecording(folder_), "");
    feed(0.5);
    engine_->stopRecording();

    std::vector<size_t> newLengths;
    for (const auto& pair : pairsIn(folder_)) {
        if (earlier.count(pair.processed.getFileName()) == 1) continue;
        const Take a = readTake(pair.original);
        const Take b = readTake(pair.processed);
        EXPECT_EQ(a.samples.size(), b.samples.size());
        newLengths.push_back(a.samples.size());
    }
    std::sort(newLengths.begin(), newLengths.end());
    EXPECT_EQ(newLengths, (std::vector<size_t>{12000, 24000}));
    const auto later = contentsOf(folder_);
    for (const auto& [name, content] : earlier) {
        ASSERT_EQ(later.count(name), 1u) << name;
        EXPECT_TRUE(later.at(name) == content) << name;
    }
}

TEST_F(EngineRecording, DestroyingTheEngineCompletesARunningRecording) {
    startDemo(test::allStagesOff());
    ASSERT_EQ(engine_->startRecording(folder_), "");
    feed(0.5);
    engine_.reset();

    const auto pairs = pairsIn(folder_);
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(readTake(pairs[0].original).samples.size(), 24000u);
    EXPECT_EQ(readTake(pairs[0].processed).samples.size(), 24000u);
}

struct FailedStartCase {
    const char* name;
    bool microphone;
    // The folder to record into, made from the test's own folder.
    juce::File (*folder)(const juce::File& own);
    // The message, given that folder.
    juce::String (*message)(const juce::File& folder);
};

void PrintTo(const FailedStartCase& c, std::ostream* os) {
    *os << c.name;
}

class EngineRecordingFailedStart : public EngineRecording,
                                   public ::testing::WithParamInterface<FailedStartCase> {};

// A failed start leaves the engine idle: a recording that ran before it has
// been ended and completed.
TEST_P(EngineRecordingFailedStart, ReportsAndLeavesNoRecordingRunning) {
    const FailedStartCase& c = GetParam();
    const juce::File running = folder_.getChildFile("running");
    if (c.microphone) {
        startDemo(test::allStagesOff());
        ASSERT_EQ(engine_->startRecording(running), "");
        feed(0.5);
    }
    const juce::File target = c.folder(folder_);

    EXPECT_EQ(engine_->startRecording(target), c.message(target));
    EXPECT_FALSE(engine_->isRecording());
    feed(0.5);
    EXPECT_EQ(engine_->recordedSeconds(), c.microphone ? 0.5 : 0.0);
    if (c.microphone) {
        const auto pairs = pairsIn(running);
        ASSERT_EQ(pairs.size(), 1u);
        EXPECT_EQ(readTake(pairs[0].processed).samples.size(), 24000u);
    } else {
        EXPECT_FALSE(target.exists());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Causes, EngineRecordingFailedStart,
    ::testing::Values(
        FailedStartCase{"NoMicrophone", false, [](const juce::File& own) { return own.getChildFile("a/b"); },
                        [](const juce::File&) { return juce::String::fromUTF8("Kein Mikrofon aktiv."); }},
        FailedStartCase{"FolderBelowAFile", true,
                        [](const juce::File& own) {
                            own.getChildFile("file").create();
                            return own.getChildFile("file/sub");
                        },
                        [](const juce::File& folder) {
                            return juce::String::fromUTF8("Ordner kann nicht angelegt werden: ") +
                                   folder.getFullPathName();
                        }},
        // Not even root may create files here.
        FailedStartCase{"FolderWithoutFiles", true, [](const juce::File&) { return juce::File("/proc"); },
                        [](const juce::File&) {
                            return juce::String::fromUTF8("Aufnahmedatei konnte nicht erstellt werden.");
                        }}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

// A microphone at 44100 Hz on a throw-away server: the takes keep the
// device's rate, and a click shows take B's lag sample-exactly.
class EngineRecordingOnServer : public EngineRecording {
  protected:
    static void SetUpTestSuite() {
        server_ = new test::PulseAudioServer();
        ASSERT_TRUE(server_->start({{"mic_44k", "Mic44k", 44100}}));
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override {
        ASSERT_NE(server_, nullptr);
        EngineRecording::SetUp();
    }

    static test::PulseAudioServer* server_;
};

test::PulseAudioServer* EngineRecordingOnServer::server_ = nullptr;

// A click a few samples wide, peaking at `at`: a server that resamples on the
// way (PipeWire runs its graph at 48000 Hz) smears a single-sample click and
// lowers its peak, but keeps this one's.
bool writeClick(const juce::File& file, double rate, int at, float height) {
    constexpr int kHalfWidth = 16;
    std::vector<float> samples(static_cast<size_t>(rate), 0.0f);
    for (int i = -kHalfWidth + 1; i < kHalfWidth; ++i) {
        const double hann = 0.5 + 0.5 * std::cos(juce::MathConstants<double>::pi * i / kHalfWidth);
        samples[static_cast<size_t>(at + i)] = static_cast<float>(height * hann);
    }
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer(
        wav.createWriterFor(file.createOutputStream().release(), rate, 1, 16, {}, 0));
    const float* channels[] = {samples.data()};
    return writer != nullptr && writer->writeFromFloatArrays(channels, 1, static_cast<int>(samples.size()));
}

// Where the samples above half the click's height start and end, to tell a
// moved click from a repeated one when the check fails.
std::string loudRuns(const std::vector<float>& samples) {
    std::string runs;
    for (size_t i = 0; i < samples.size(); ++i) {
        if (std::abs(samples[i]) < 0.25f) continue;
        const size_t start = i;
        while (i + 1 < samples.size() && std::abs(samples[i + 1]) >= 0.25f) ++i;
        runs += std::to_string(start) + "-" + std::to_string(i) + " ";
    }
    return runs;
}

size_t loudest(const std::vector<float>& samples) {
    const auto at = std::max_element(samples.begin(), samples.end(),
                                     [](float x, float y) { return std::abs(x) < std::abs(y); });
    return static_cast<size_t>(at - samples.begin());
}

TEST_F(EngineRecordingOnServer, TakesOfA44100HzMicrophoneKeepItsRateAndBLagsByTheChainLatency) {
    const ChainParams params = delayOnly(0.0f);
    engine_->publishParams(params);
    engine_->setAudioFormat(0.0, 256);
    ASSERT_EQ(engine_->setInputDevice("Monitor of Mic44k"), "");
    juce::MessageManager::getInstance()->runDispatchLoopUntil(1100);
    ASSERT_EQ(engine_->getStatus().inputSampleRate, 44100.0);
    const auto click = folder_.getSiblingFile(folder_.getFileName() + "-click.wav");
    ASSERT_TRUE(writeClick(click, 44100.0, 20000, 0.5f));

    ASSERT_EQ(engine_->startRecording(folder_), "");
    EXPECT_TRUE(server_->play(click, "mic_44k"));
    juce::MessageManager::getInstance()->runDispatchLoopUntil(300);
    const double seconds = engine_->recordedSeconds();
    engine_->stopRecording();
    click.deleteFile();

    const auto pairs = pairsIn(folder_);
    ASSERT_EQ(pairs.size(), 1u);
    const Take a = readTake(pairs[0].original);
    const Take b = readTake(pairs[0].processed);
    EXPECT_EQ(a.rate, 44100.0);
    EXPECT_EQ(b.rate, 44100.0);
    ASSERT_EQ(a.samples.size(), b.samples.size());
    EXPECT_DOUBLE_EQ(seconds * 44100.0, static_cast<double>(a.samples.size()));
    ASSERT_GT(a.samples.size(), 44100u);
    EXPECT_NEAR(a.samples[loudest(a.samples)], 0.5f, 0.01f);
    EXPECT_EQ(loudest(b.samples), loudest(a.samples) + static_cast<size_t>(chainLatency(params, 44100.0)))
        << "loud runs in A: " << loudRuns(a.samples) << "; in B: " << loudRuns(b.samples);
}

}  // namespace
}  // namespace vmp
