// The engine against a real (throw-away) PulseAudio server: null sinks stand in
// for the microphone, the virtual cable and headphones.
#include "engine/AudioEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <memory>

#include "tests/chain/TestSignals.h"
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
    const auto tone = folder_.getChildFile("long.wav");
    ASSERT_TRUE(test::writeToneWav(tone, 300.0, 35.0, 48000.0, 0.3f));
    auto player = server_->startPlaying(tone, "mic_sim");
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
    test::runMessageLoopUntil([&] { return engine_->getStatus().cableOpen && engine_->getStatus().monitorOpen; });
    ASSERT_TRUE(engine_->getStatus().cableOpen);
    ASSERT_TRUE(engine_->getStatus().monitorOpen);

    ASSERT_TRUE(server_->unloadSink("cable_sim"));
    ASSERT_TRUE(server_->unloadSink("phones"));
    test::runMessageLoopUntil([&] { return !engine_->getStatus().cableOpen && !engine_->getStatus().monitorOpen; });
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
