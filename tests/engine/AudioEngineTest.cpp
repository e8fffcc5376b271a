// The engine against a real (throw-away) PulseAudio server: null sinks stand in
// for the microphone, the virtual cable and headphones.
#include "engine/AudioEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <map>
#include <memory>
#include <utility>

#include "platform/linux/PulseAudioDeviceType.h"
#include "tests/chain/TestSignals.h"
#include "tests/support/ClickProbe.h"
#include "tests/support/LogCollector.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/PulseAudioServer.h"
#include "tests/support/StallWatcher.h"
#include "tests/support/TestTones.h"

namespace vmp {
namespace {

// The framework's timer thread and message manager must end before the
// process's static objects do, or the timer thread meets a destroyed lock.
class FrameworkShutdown : public ::testing::Environment {
  public:
    void TearDown() override {
        juce::DeletedAtShutdown::deleteAll();
        juce::MessageManager::deleteInstance();
    }
};
const auto* const kFrameworkShutdown = ::testing::AddGlobalTestEnvironment(new FrameworkShutdown);

// A wake-up this late can empty the cable reader's 3 ms reserve.
constexpr double kStallMs = 3.0;

class AudioEngineOnServer : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        server_ = new test::PulseAudioServer();
        ASSERT_TRUE(server_->start({{"mic_sim", "MicSim"}, {"cable_sim", "CableSim"}, {"phones", "Phones"}}));
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }

    void SetUp() override {
        ASSERT_NE(server_, nullptr);
        // The test's thread delivers the engine's timer and device messages.
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
        engine_ = std::make_unique<AudioEngine>();
        ASSERT_EQ(engine_->deviceType(), "PulseAudio");
        engine_->publishParams(test::allStagesOff());
        folder_ = server_->getFolder().getChildFile("engine-test");
        folder_.createDirectory();
    }

    void TearDown() override {
        engine_.reset();
        server_->unloadRuntimeModules();
    }

    static void runFor(int milliseconds) {
        juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
    }

    void openMicAndCable() {
        ASSERT_EQ(engine_->setInputDevice("Monitor of MicSim"), "");
        ASSERT_EQ(engine_->setCableDevice("CableSim"), "");
    }

    // Starts a tone into the simulated microphone; it stops with the process.
    std::unique_ptr<test::Subprocess> startTone(const juce::String& name, double frequency, double seconds,
                                                float amplitude) {
        const auto tone = folder_.getChildFile(name);
        EXPECT_TRUE(test::writeToneWav(tone, frequency, seconds, 48000.0, amplitude));
        return server_->startPlaying(tone, "mic_sim");
    }

    // Plays a tone into the simulated microphone and records the cable's monitor.
    test::ToneMeasurement toneThroughCable(const juce::String& micSink, double frequency, double seconds,
                                           float amplitude) {
        const auto tone = folder_.getChildFile("tone.wav");
        const auto recording = folder_.getChildFile("cable.wav");
        EXPECT_TRUE(test::writeToneWav(tone, frequency, seconds, 48000.0, amplitude));
        auto recorder = server_->startRecording("cable_sim.monitor", recording);
        runFor(300);
        EXPECT_TRUE(server_->play(tone, micSink));
        runFor(300);
        recorder.reset();
        double rate = 0.0;
        const auto samples = test::readWavChannel(recording, rate);
        // Only the middle of the tone: its start and end carry the path's delay.
        const size_t skip = static_cast<size_t>(rate * 0.8);
        if (samples.size() < 3 * skip) return {};
        return test::measureTone(samples.data() + skip, samples.size() - 2 * skip, rate);
    }

    static test::PulseAudioServer* server_;
    test::LogCollector log_;
    std::unique_ptr<AudioEngine> engine_;
    juce::File folder_;
};

test::PulseAudioServer* AudioEngineOnServer::server_ = nullptr;

TEST_F(AudioEngineOnServer, ListsTheServersDevicesByDescription) {
    EXPECT_TRUE(engine_->listInputDevices().contains("Monitor of MicSim"));
    EXPECT_TRUE(engine_->listOutputDevices().contains("CableSim"));
    EXPECT_TRUE(engine_->listDeviceTypes().contains("PulseAudio"));
}

// The cable reader's drift control reads up to 1 % faster while its FIFO is
// fuller than the target, as it is after the machine stalled the audio
// threads and the input caught up in a burst. Without such stalls the pitch
// must be exact; with them it stays within the control's limit.
double pitchTolerance(const test::StallWatcher& stalls) {
    return stalls.stalls() == 0 ? 0.002 : 0.011;
}

class AudioEngineInputRate : public AudioEngineOnServer, public ::testing::WithParamInterface<int> {};

// The microphone runs at its own rate (the engine asks each device for its
// own format here), the cable at 48000 Hz: the cable reader converts.
TEST_P(AudioEngineInputRate, ToneFromTheMicrophoneReachesTheCableAtItsPitchAndLevel) {
    const int inputRate = GetParam();
    ASSERT_TRUE(server_->loadSink({"mic_rate", "MicAtRate", inputRate}));
    ASSERT_TRUE(engine_->listInputDevices().contains("Monitor of MicAtRate"));
    const test::StallWatcher stalls(kStallMs);
    engine_->setAudioFormat(0.0, 256);
    ASSERT_EQ(engine_->setInputDevice("Monitor of MicAtRate"), "");
    ASSERT_EQ(engine_->setCableDevice("CableSim"), "");
    test::runMessageLoopUntil([&] { return engine_->getStatus().cableSampleRate != 0.0; });
    ASSERT_EQ(engine_->getStatus().inputSampleRate, inputRate);
    ASSERT_EQ(engine_->getStatus().cableSampleRate, 48000.0);

    const auto measured = toneThroughCable("mic_rate", 440.0, 4.0, 0.5f);
    EXPECT_NEAR(measured.frequency, 440.0, 440.0 * pitchTolerance(stalls));
    EXPECT_NEAR(20.0 * std::log10(measured.rms), 20.0 * std::log10(0.5 / std::sqrt(2.0)), 0.5);

    ChainParams louder = test::allStagesOff();
    louder.output.gainDb = 6.0f;
    engine_->publishParams(louder);
    const auto boosted = toneThroughCable("mic_rate", 440.0, 4.0, 0.25f);
    EXPECT_NEAR(20.0 * std::log10(boosted.rms), 20.0 * std::log10(0.25 / std::sqrt(2.0)) + 6.0, 0.5);
    std::cout << "input " << inputRate << " Hz: " << measured.frequency << " Hz, machine stalls over "
              << kStallMs << " ms: " << stalls.stalls() << " (longest " << stalls.longestMs() << " ms)\n";
}

INSTANTIATE_TEST_SUITE_P(Rates, AudioEngineInputRate, ::testing::Values(48000, 44100),
                         [](const auto& rateInfo) { return "Input" + std::to_string(rateInfo.param); });

// Every underrun must come from a stall of the machine: the reader keeps only
// 3 ms beyond one block of each side, so a late wake-up of the audio threads
// can empty it, but nothing else may.
TEST_F(AudioEngineOnServer, SteadyStateKeepsTheCableBufferNearItsTargetWithoutUnderruns) {
    openMicAndCable();
    auto player = startTone("long.wav", 300.0, 35.0, 0.3f);
    runFor(3000);
    const test::StallWatcher stalls(kStallMs);
    const int underrunsAfterStart = engine_->getStatus().underruns;
    double bufferSumMs = 0.0;
    int polls = 0;
    for (; polls < 30; ++polls) {
        runFor(1000);
        bufferSumMs += engine_->getStatus().cableBufferMs;
    }
    const EngineStatus status = engine_->getStatus();
    EXPECT_TRUE(status.inputOpen);
    EXPECT_TRUE(status.cableOpen);
    EXPECT_LE(status.underruns - underrunsAfterStart, stalls.stalls());
    // The reserve the reader keeps: one cable block, one input block and 3 ms.
    // After a stall the input's catch-up burst lands on top of it and the
    // drift control drains it at 1 %; the backlog rule drops what passes
    // need · 4 + 4096.
    const double need = status.bufferSize + status.bufferSize + 144;
    const double needMs = need * 1000.0 / 48000.0;
    const double averageBufferMs = bufferSumMs / polls;
    EXPECT_GT(averageBufferMs, needMs * 0.7);
    EXPECT_LT(averageBufferMs,
              stalls.stalls() == 0 ? needMs * 1.5 : (need * 4.0 + 4096.0) * 1000.0 / 48000.0);
    EXPECT_GT(status.latencyToCableMs, status.chainLatencyMs + status.cableBufferMs);
    EXPECT_LT(status.latencyToCableMs, 120.0f);
    EXPECT_GT(status.cpuLoad, 0.0f);
    std::cout << "30 s: " << status.underruns - underrunsAfterStart << " underruns, " << stalls.stalls()
              << " machine stalls over " << kStallMs << " ms (longest " << stalls.longestMs()
              << " ms), cable buffer " << averageBufferMs << " ms (target " << needMs
              << "), latency to cable " << status.latencyToCableMs << " ms\n";
}

class AudioEngineLatency : public AudioEngineOnServer, public ::testing::WithParamInterface<int> {};

// The latency the status shows is what a click really takes from the
// microphone to the cable, timed by probes on both. A stall of the machine
// leaves a backlog that drains slowly, so each click is held against the
// estimate shown when it reached the cable.
TEST_P(AudioEngineLatency, EstimateToTheCableAgreesWithAClickMeasurement) {
    const int buffer = GetParam();
    engine_->setAudioFormat(48000.0, buffer);
    openMicAndCable();
    PulseAudioDeviceType type;
    type.scanForDevices();
    // Small probe blocks make both null sinks render in small pieces, so a
    // probe never gets a burst whose first block it would time a block late.
    test::ClickProbe mic(type, "Monitor of MicSim", 48000.0, 64, 64);
    test::ClickProbe cable(type, "Monitor of CableSim", 48000.0, 64, 64);
    ASSERT_TRUE(mic.opened());
    ASSERT_TRUE(cable.opened());
    runFor(3000);  // a new stream may wait until an idle null sink renders again
    const auto train = folder_.getChildFile("clicks.wav");
    ASSERT_TRUE(test::writeClickTrain(train, 48000.0, 40, 0.4));
    auto player = server_->startPlaying(train, "mic_sim");
    // A backlog from the start (the player's start shifts the server's timing
    // too) drains at most 1 % faster than real time, and the shown fill
    // trails it: only the clicks after it has gone count.
    float latency = 0.0f;
    for (int wait = 0; wait < 16; ++wait) {
        runFor(500);
        const float last = std::exchange(latency, engine_->getStatus().latencyToCableMs);
        if (std::abs(latency - last) < 0.3f) break;
    }
    std::map<double, float> estimates;  // by the time they were shown
    for (const double end = juce::Time::getMillisecondCounterHiRes() + 4000.0;
         juce::Time::getMillisecondCounterHiRes() < end;) {
        runFor(20);
        estimates[juce::Time::getMillisecondCounterHiRes()] = engine_->getStatus().latencyToCableMs;
    }
    std::vector<double> errors;
    for (const auto& [sent, delay] : test::pairClicks(mic.stopAndTakeClicks(), cable.stopAndTakeClicks()))
        if (const auto shown = estimates.lower_bound(sent + delay);
            sent > estimates.begin()->first && shown != estimates.end())
            errors.push_back(shown->second - delay);
    ASSERT_GE(errors.size(), 8u);
    std::sort(errors.begin(), errors.end());
    const double error = errors[errors.size() / 2];
    // The shown fill is averaged over about a hundred reads and trails any
    // drift of the real one by a fraction of a block. ThreadSanitizer slows
    // the probes' threads as much as the engine's, so its runs judge the
    // timing less strictly: what they are for is the races.
#if defined(__SANITIZE_THREAD__)
    constexpr double kSlowdownSlack = 2.0;
#else
    constexpr double kSlowdownSlack = 1.0;
#endif
    EXPECT_NEAR(error, 0.0, kSlowdownSlack * (3.0 + 0.25 * buffer * 1000.0 / 48000.0));
    std::cout << "buffer " << buffer << ": latencyToCableMs - click measured " << error << " ms (median of "
              << errors.size() << ")\n";
}

INSTANTIATE_TEST_SUITE_P(Buffers, AudioEngineLatency, ::testing::Values(128, 256, 1024),
                         [](const auto& bufferInfo) { return "Buffer" + std::to_string(bufferInfo.param); });

// Each start of the microphone resets the FIFOs; the cable then waits for
// fresh input instead of playing what is left and running dry.
TEST_F(AudioEngineOnServer, RestartingTheMicrophoneCountsNoUnderrun) {
    openMicAndCable();
    auto player = startTone("restart-tone.wav", 300.0, 10.0, 0.3f);
    runFor(2000);
    const test::StallWatcher stalls(kStallMs);
    const int before = engine_->getStatus().underruns;
    for (int restart = 0; restart < 5; ++restart) {
        ASSERT_EQ(engine_->setInputDevice("Monitor of MicSim"), "");
        runFor(500);
    }
    EXPECT_TRUE(engine_->getStatus().inputOpen);
    EXPECT_LE(engine_->getStatus().underruns - before, stalls.stalls());
}

struct SwitchCase {
    const char* name;
    const char* sink;
    void (AudioEngine::*flip)(bool);
};

class AudioEngineSwitch : public AudioEngineOnServer, public ::testing::WithParamInterface<SwitchCase> {};

// The output's FIFO still holds the voice from before the switch went off;
// once on again, the output must go on from the microphone as it is now,
// here silent, without replaying any of it.
TEST_P(AudioEngineSwitch, OffAndOnAgainReplaysNoOldAudio) {
    const SwitchCase& c = GetParam();
    openMicAndCable();
    ASSERT_EQ(engine_->setMonitorDevice("Phones"), "");
    engine_->setMonitoring(true);
    const auto before = folder_.getChildFile("switch-before.wav");
    const auto after = folder_.getChildFile("switch-after.wav");
    const juce::String source = juce::String(c.sink) + ".monitor";
    auto recorder = server_->startRecording(source, before);
    runFor(3000);  // a new stream may wait until an idle null sink renders again
    auto player = startTone("switch-tone.wav", 440.0, 10.0, 0.5f);
    runFor(1500);
    (engine_.get()->*c.flip)(false);
    player.reset();
    recorder = server_->startRecording(source, after);
    runFor(1000);
    (engine_.get()->*c.flip)(true);
    runFor(500);
    recorder.reset();

    double rate = 0.0;
    const std::vector<float> toneOut = test::readWavChannel(before, rate);
    ASSERT_TRUE(std::any_of(toneOut.begin(), toneOut.end(), [](float s) { return std::fabs(s) > 0.1f; }))
        << "the tone never reached the output";
    const std::vector<float> output = test::readWavChannel(after, rate);
    ASSERT_GT(static_cast<double>(output.size()), rate);
    const auto replayed = std::find_if(output.begin(), output.end(), [](float s) { return s != 0.0f; });
    EXPECT_EQ(replayed, output.end())
        << "old audio at " << static_cast<double>(replayed - output.begin()) / rate << " s of "
        << static_cast<double>(output.size()) / rate << " s";
}

INSTANTIATE_TEST_SUITE_P(Switches, AudioEngineSwitch,
                         ::testing::Values(SwitchCase{"CableRouting", "cable_sim",
                                                      &AudioEngine::setCableRouting},
                                           SwitchCase{"Monitoring", "phones", &AudioEngine::setMonitoring}),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

TEST_F(AudioEngineOnServer, ReconnectsAMicrophoneThatComesBackAndReportsItLostMeanwhile) {
    openMicAndCable();
    test::runMessageLoopUntil([&] { return engine_->getStatus().inputOpen; });
    ASSERT_TRUE(engine_->getStatus().inputOpen);

    ASSERT_TRUE(server_->unloadSink("mic_sim"));
    test::runMessageLoopUntil([&] { return !engine_->getStatus().inputOpen; });
    EngineStatus status = engine_->getStatus();
    EXPECT_FALSE(status.inputOpen);
    EXPECT_TRUE(status.inputLost);

    ASSERT_TRUE(server_->loadSink({"mic_sim", "MicSim"}));
    test::runMessageLoopUntil([&] { return engine_->getStatus().inputOpen; }, 8000);
    status = engine_->getStatus();
    EXPECT_TRUE(status.inputOpen);
    EXPECT_FALSE(status.inputLost);
    EXPECT_TRUE(
        log_.contains(juce::String::fromUTF8("Mikrofon wieder verfügbar – verbinde neu: Monitor of MicSim")));
}

TEST_F(AudioEngineOnServer, ReconnectsTheCableSilentlyButLeavesALostMonitorClosed) {
    openMicAndCable();
    ASSERT_EQ(engine_->setMonitorDevice("Phones"), "");
    test::runMessageLoopUntil(
        [&] { return engine_->getStatus().cableOpen && engine_->getStatus().monitorOpen; });
    ASSERT_TRUE(engine_->getStatus().cableOpen);
    ASSERT_TRUE(engine_->getStatus().monitorOpen);

    ASSERT_TRUE(server_->unloadSink("cable_sim"));
    ASSERT_TRUE(server_->unloadSink("phones"));
    test::runMessageLoopUntil(
        [&] { return !engine_->getStatus().cableOpen && !engine_->getStatus().monitorOpen; });
    EXPECT_FALSE(engine_->getStatus().cableOpen);
    EXPECT_FALSE(engine_->getStatus().monitorOpen);

    ASSERT_TRUE(server_->loadSink({"cable_sim", "CableSim"}));
    ASSERT_TRUE(server_->loadSink({"phones", "Phones"}));
    test::runMessageLoopUntil([&] { return engine_->getStatus().cableOpen; }, 8000);
    runFor(1200);  // a tick more, in which the monitor would have come back too
    EXPECT_TRUE(engine_->getStatus().cableOpen);
    EXPECT_FALSE(engine_->getStatus().monitorOpen);
    EXPECT_FALSE(log_.contains("CableSim"));
}

TEST_F(AudioEngineOnServer, UnknownDeviceNameLeavesTheSlotClosedButWanted) {
    const juce::String error = engine_->setInputDevice("No Such Microphone");
    EXPECT_TRUE(error.isNotEmpty());
    EXPECT_EQ(engine_->wantedInput(), "No Such Microphone");
    runFor(1200);
    const EngineStatus status = engine_->getStatus();
    EXPECT_FALSE(status.inputOpen);
    EXPECT_EQ(status.inputError, error);
}

}  // namespace
}  // namespace vmp

namespace vmp {
namespace {

// Without any device the demo voice drives the whole input path: status,
// meters and scopes show it exactly as they would show a microphone.
TEST(AudioEngineDemo, DemoVoiceRunsThroughTheInputPath) {
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    AudioEngine engine;
    engine.publishParams(defaultChainParams());
    engine.feedDemoInput(2.0);

    const EngineStatus status = engine.getStatus();
    EXPECT_TRUE(status.inputOpen);
    EXPECT_EQ(status.inputName, "USB-Mikrofon (Demo)");
    EXPECT_EQ(status.inputSampleRate, 48000.0);
    EXPECT_EQ(status.bufferSize, 480);
    EXPECT_TRUE(status.cableInstalled);
    EXPECT_TRUE(status.cableOpen);
    EXPECT_GT(engine.meters().takeInputPeak(), 0.1f);
    EXPECT_GT(engine.meters().takeOutputPeak(), 0.0f);

    const std::vector<float> voice = DemoVoice().generate(2.0);
    std::vector<float> scope(AudioEngine::kScopeCopy);
    engine.copyScope(0, scope.data());
    EXPECT_TRUE(std::equal(scope.begin(), scope.end(), voice.end() - AudioEngine::kScopeCopy));
}

}  // namespace
}  // namespace vmp
