/*
 * Runs the PulseAudio device type against a private test server started once for the suite, with
 * the sinks "Mic Sim" and "Speakers" and the mono source "Desk Mic". ProbeCallback serves as the
 * device callback throughout: it counts starts, stops and blocks, copies the first input channel
 * into a buffer sized beforehand, plays a sine on every output and records errors under a mutex.
 * Tests cover the device list and defaults, whole blocks at real time, restarting, tones through a
 * source and a sink monitor, unplugging, stalls counted as xruns, use behind the framework's
 * device manager, and offering the type only when a server answers. TearDown unloads modules
 * loaded at run time.
 */
#include "platform/AudioDeviceTypes.h"
#include "platform/AudioEndpoints.h"
#include "platform/linux/PulseAudioDeviceType.h"

#include <gtest/gtest.h>
#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/PulseAudioServer.h"
#include "tests/support/TestTones.h"

namespace vmp {
namespace {

using test::PulseAudioServer;

// The amplitude of every tone played or checked here. Its RMS is 0.5/√2 ≈ 0.354.
constexpr double kToneAmplitude = 0.5;

// Counts and checks what a device delivers; on an input it keeps the first
// channel, on an output it plays a sine on every channel. The buffers are
// made before the device starts, so the I/O thread never allocates here.
class ProbeCallback : public juce::AudioIODeviceCallback {
  public:
    // The capture buffer is sized for captureSeconds at 192000 Hz (3 s gives 576000 samples), so
    // rates up to that fit without it ever growing.
    explicit ProbeCallback(double toneFrequency = 440.0, double captureSeconds = 3.0)
        : toneFrequency_(toneFrequency), captured_(static_cast<size_t>(captureSeconds * 192000.0)) {}

    void audioDeviceAboutToStart(juce::AudioIODevice* device) override {
        // The device's real rate is taken here, because the phase step in the callback depends on
        // it.
        rate_ = device->getCurrentSampleRate();
        ++starts;
    }

    void audioDeviceIOCallbackWithContext(const float* const* inputs, int numInputs, float* const* outputs,
                                          int numOutputs, int numSamples,
                                          const juce::AudioIODeviceCallbackContext&) override {
        ++callbacks;
        // The smallest and largest block seen, so a test can require every block to be exactly the
        // requested size.
        minBlock = std::min(minBlock.load(), numSamples);
        maxBlock = std::max(maxBlock.load(), numSamples);
        inputChannels = numInputs;
        // The check follows the increment, so stallAt = callbacks + 5 stalls the fifth callback
        // from then on.
        if (callbacks == stallAt) juce::Thread::sleep(700);
        // Only the first input channel is kept, which is enough to measure a tone.
        if (numInputs > 0) keep(inputs[0], numSamples);
        for (int i = 0; i < numSamples; ++i) {
            const auto value = static_cast<float>(kToneAmplitude * std::sin(phase_));
            // The phase advances 2π·f/rate per sample, for example 2π·440/48000 ≈ 0.0576 rad.
            phase_ += juce::MathConstants<double>::twoPi * toneFrequency_ / rate_;
            // Every output channel gets the same value. With no outputs the phase still advances.
            for (int channel = 0; channel < numOutputs; ++channel) outputs[channel][i] = value;
        }
    }

    void audioDeviceStopped() override { ++stops; }

    // Errors may arrive on a thread other than the test's, hence the mutex for the string. The
    // time stamp is only printed in the report.
    void audioDeviceError(const juce::String& message) override {
        const std::scoped_lock lock(errorMutex_);
        error_ = message;
        errorAtMs = juce::Time::getMillisecondCounterHiRes();
    }

    juce::String error() {
        const std::scoped_lock lock(errorMutex_);
        return error_;
    }

    // Read after the device stopped.
    const float* captured() const { return captured_.data(); }
    size_t capturedCount() const { return captureCount_; }

    // Counters written on the audio thread and read by the test while the device runs.
    std::atomic<int> callbacks{0};
    std::atomic<int> starts{0};
    std::atomic<int> stops{0};
    // Starts at INT_MAX so the first block sets the minimum.
    std::atomic<int> minBlock{INT_MAX};
    std::atomic<int> maxBlock{0};
    std::atomic<int> inputChannels{0};
    std::atomic<double> errorAtMs{0.0};
    std::atomic<int> stallAt{-1};  // the callback with this number takes 700 ms, beyond any queue

  private:
    void keep(const float* samples, int count) {
        // Copies only what fits. Once the buffer is full, further input is dropped and the buffer
        // is never grown.
        const auto room = captured_.size() - captureCount_;
        const auto taken = std::min(room, static_cast<size_t>(count));
        std::copy(samples, samples + taken, captured_.begin() + static_cast<std::ptrdiff_t>(captureCount_));
        captureCount_ += taken;
    }

    double toneFrequency_;
    // 48000 until audioDeviceAboutToStart sets the device's actual rate.
    double rate_ = 48000.0;
    double phase_ = 0.0;
    std::vector<float> captured_;
    size_t captureCount_ = 0;
    std::mutex errorMutex_;
    juce::String error_;
};

// An idle null sink renders far ahead, so a new stream may wait up to two
// seconds before the server first asks for or delivers audio.
bool waitForFlow(const ProbeCallback& probe, int callbacks = 20) {
    // Waits at most 4 s, twice the start-up delay noted above, polling every 5 ms. Returns true
    // once at least the given number of callbacks have arrived.
    const double deadline = juce::Time::getMillisecondCounterHiRes() + 4000.0;
    while (probe.callbacks < callbacks && juce::Time::getMillisecondCounterHiRes() < deadline)
        juce::Thread::sleep(5);
    return probe.callbacks >= callbacks;
}

class PulseAudioDeviceTypeTest : public ::testing::Test {
  protected:
    // One server serves every test of the suite. A failed start is stored and then reported by
    // each test's SetUp.
    static void SetUpTestSuite() {
        server_ = new PulseAudioServer();
        serverStarted_ =
            server_->start({{"mic_sim", "Mic Sim"}, {"speakers", "Speakers"}}, {{"desk_mic", "Desk Mic", 1}});
    }

    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }

    void SetUp() override {
        ASSERT_TRUE(serverStarted_);
        // Each test's own device type rescans, so it sees the server's current devices.
        type_.scanForDevices();
    }

    // Removes what a test loaded, such as the cable or extra sinks and sources, so the next test
    // starts from the suite's devices.
    void TearDown() override { server_->unloadRuntimeModules(); }

    // An opened device, or a test failure with the open error.
    std::unique_ptr<juce::AudioIODevice> openDevice(const juce::String& name, bool isInput, double rate,
                                                    int block) {
        // createDevice takes the output name first and the input name second, so an input is
        // created with an empty output name and vice versa.
        std::unique_ptr<juce::AudioIODevice> device(isInput ? type_.createDevice({}, name)
                                                            : type_.createDevice(name, {}));
        if (device == nullptr) {
            ADD_FAILURE() << "no device for " << name;
            return nullptr;
        }
        juce::BigInteger stereo;
        stereo.setRange(0, 2, true);
        // Two channels are requested on the chosen side and none on the other.
        const auto error = device->open(isInput ? stereo : juce::BigInteger(),
                                        isInput ? juce::BigInteger() : stereo, rate, block);
        // The open error goes into the failure, so the test stops with the reason.
        if (error.isNotEmpty()) {
            ADD_FAILURE() << "open " << name << ": " << error;
            return nullptr;
        }
        return device;
    }

    static PulseAudioServer* server_;
    static bool serverStarted_;
    PulseAudioDeviceType type_;
};

PulseAudioServer* PulseAudioDeviceTypeTest::server_ = nullptr;
bool PulseAudioDeviceTypeTest::serverStarted_ = false;

// Real sources come first, then sink monitors, each in server order. The cable's monitor and the
// own virtual microphone are left out of the inputs, while the cable sink stays an output. Of the
// two sinks described as "Speakers", the one whose server name sorts first keeps the plain name,
// and the other and its monitor get " (2)".
TEST_F(PulseAudioDeviceTypeTest, ListsDescriptionsMicrophonesFirstWithoutTheOwnCable) {
    ASSERT_EQ(createAudioEndpoints()->findOrCreateVirtualCable(), "");
    ASSERT_TRUE(server_->loadSource({"usb_mic", "USB Mic", 2}));
    // Same description, but a server name that sorts first: it keeps the plain name.
    ASSERT_TRUE(server_->loadSink({"a_speakers", "Speakers"}));
    type_.scanForDevices();

    EXPECT_TRUE(type_.hasSeparateInputsAndOutputs());
    EXPECT_EQ(type_.getDeviceNames(true),
              juce::StringArray({"Desk Mic", "USB Mic", "Monitor of Mic Sim", "Monitor of Speakers (2)",
                                 "Monitor of Speakers"}));
    EXPECT_EQ(type_.getDeviceNames(false),
              juce::StringArray({"Mic Sim", "Speakers (2)", "Velmora Pro Virtual Cable", "Speakers"}));
}

TEST_F(PulseAudioDeviceTypeTest, DefaultIndexFollowsTheServerDefaults) {
    struct Case {
        const char* defaultSource;
        const char* defaultSink;
        const char* expectedInput;
        const char* expectedOutput;
    };
    // The cable must exist so that its sink and microphone can be made server defaults.
    ASSERT_EQ(createAudioEndpoints()->findOrCreateVirtualCable(), "");
    // The own virtual microphone is never offered, even as the system default.
    for (const Case& c : {Case{"speakers.monitor", "speakers", "Monitor of Speakers", "Speakers"},
                          Case{"desk_mic", "mic_sim", "Desk Mic", "Mic Sim"},
                          Case{"velmora_mic", "velmora_cable", "Desk Mic", "Velmora Pro Virtual Cable"}}) {
        // pactl changes the server's defaults, and the type only reports them after a rescan.
        ASSERT_TRUE(server_->pactl({"set-default-source", c.defaultSource}));
        ASSERT_TRUE(server_->pactl({"set-default-sink", c.defaultSink}));
        type_.scanForDevices();
        // getDefaultDeviceIndex indexes into getDeviceNames. In the last case the hidden
        // microphone is not listed, so Desk Mic, the first input, becomes the default.
        EXPECT_EQ(type_.getDeviceNames(true)[type_.getDefaultDeviceIndex(true)], c.expectedInput);
        EXPECT_EQ(type_.getDeviceNames(false)[type_.getDefaultDeviceIndex(false)], c.expectedOutput);
    }
}

// One parameter set: the device name, its side, and the rate and block size to open it with.
struct RateCase {
    const char* device;
    bool isInput;
    double rate;
    int block;
};

class PulseAudioDeviceRateTest : public PulseAudioDeviceTypeTest,
                                 public ::testing::WithParamInterface<RateCase> {};

TEST_P(PulseAudioDeviceRateTest, CallsBackInWholeBlocksAtRealTime) {
    const RateCase c = GetParam();
    const double openStart = juce::Time::getMillisecondCounterHiRes();
    auto device = openDevice(c.device, c.isInput, c.rate, c.block);
    ASSERT_NE(device, nullptr);
    // Open and close times are only printed, never checked.
    const double openMs = juce::Time::getMillisecondCounterHiRes() - openStart;
    EXPECT_EQ(device->getCurrentSampleRate(), c.rate);
    EXPECT_EQ(device->getCurrentBufferSizeSamples(), c.block);
    EXPECT_EQ(device->getCurrentBitDepth(), 32);

    ProbeCallback probe;
    device->start(&probe);
    ASSERT_TRUE(device->isPlaying());
    // Only blocks after the first 20 are counted, so a new stream's slow start does not lower the
    // measured rate.
    ASSERT_TRUE(waitForFlow(probe));
    const int settled = probe.callbacks;
    const int xrunsBefore = device->getXRunCount();
    const double begin = juce::Time::getMillisecondCounterHiRes();
    juce::Thread::sleep(2000);
    const int counted = probe.callbacks - settled;
    const int xruns = device->getXRunCount() - xrunsBefore;
    const double seconds = (juce::Time::getMillisecondCounterHiRes() - begin) / 1000.0;
    const int latency = c.isInput ? device->getInputLatencyInSamples() : device->getOutputLatencyInSamples();
    const double closeStart = juce::Time::getMillisecondCounterHiRes();
    device->stop();
    device->close();
    const double closeMs = juce::Time::getMillisecondCounterHiRes() - closeStart;

    // The blocks expected at real time, for example 2 s × 48000 / 256 = 375, allowed to be off by
    // 3 % plus two, about ±13.
    const double expected = seconds * c.rate / c.block;
    EXPECT_NEAR(counted, expected, expected * 0.03 + 2);
    // Every block has exactly the requested size, never a partial one.
    EXPECT_EQ(probe.minBlock, c.block);
    EXPECT_EQ(probe.maxBlock, c.block);
    EXPECT_EQ(probe.starts, 1);
    EXPECT_EQ(probe.stops, 1);
    // The test server's null sources and monitors report no positive record latency.
    if (!c.isInput) {
        EXPECT_GT(latency, 0);
    }
    // The latency must stay below a fifth of a second, for example 9600 samples at 48000 Hz.
    EXPECT_LT(latency, c.rate * 0.2);
    EXPECT_EQ(probe.error(), "");
    // These measurements go to the test log for reading and decide nothing.
    std::cout << c.device << " " << c.rate << "/" << c.block << ": " << counted << " callbacks in " << seconds
              << " s (expected " << expected << "), latency " << latency << " samples, xruns " << xruns
              << ", open " << openMs << " ms, stop+close " << closeMs << " ms\n";
}

INSTANTIATE_TEST_SUITE_P(Devices, PulseAudioDeviceRateTest,
                         ::testing::Values(RateCase{"Speakers", false, 48000.0, 256},
                                           RateCase{"Desk Mic", true, 48000.0, 256},
                                           RateCase{"Monitor of Mic Sim", true, 44100.0, 512}),
                         [](const auto& rateInfo) {
                             const RateCase& c = rateInfo.param;
                             return std::string(c.isInput ? "Input" : "Output") +
                                    std::to_string(static_cast<int>(c.rate)) + "x" + std::to_string(c.block);
                         });

TEST_F(PulseAudioDeviceTypeTest, RestartsAfterStop) {
    auto device = openDevice("Speakers", false, 48000.0, 256);
    ASSERT_NE(device, nullptr);
    ProbeCallback probe;
    for (int round = 1; round <= 2; ++round) {
        // Callbacks are counted across rounds, so each round waits for 20 more than it started
        // with.
        const int before = probe.callbacks;
        device->start(&probe);
        EXPECT_TRUE(waitForFlow(probe, before + 20));
        device->stop();
        EXPECT_FALSE(device->isPlaying());
        const int afterStop = probe.callbacks;
        // Any callback in these 50 ms would mean the stream kept calling after stop() returned.
        juce::Thread::sleep(50);
        EXPECT_EQ(probe.callbacks, afterStop) << "callback after stop()";
    }
    // One start notice and one stop notice per round.
    EXPECT_EQ(probe.starts, 2);
    EXPECT_EQ(probe.stops, 2);
}

class PulseAudioDeviceToneTest : public PulseAudioDeviceTypeTest,
                                 public ::testing::WithParamInterface<double> {};

TEST_P(PulseAudioDeviceToneTest, InputReceivesWhatIsPlayedIntoTheSource) {
    const double rate = GetParam();
    const auto wav = juce::File::createTempFile(".wav");
    // A 0.8 s tone at 1000 Hz and 48000 Hz, played into the Mic Sim sink and so heard at its
    // monitor.
    ASSERT_TRUE(test::writeToneWav(wav, 1000.0, 0.8, 48000.0, static_cast<float>(kToneAmplitude)));
    auto device = openDevice("Monitor of Mic Sim", true, rate, 256);
    ASSERT_NE(device, nullptr);
    ProbeCallback probe;
    device->start(&probe);
    // The device runs from before playback starts until 100 ms after play() returns.
    EXPECT_TRUE(server_->play(wav, "mic_sim"));
    juce::Thread::sleep(100);
    device->stop();
    wav.deleteFile();

    // Measured at the device's rate. A 1000 Hz result at 44100 Hz shows that the rate difference
    // is handled between the file and the device.
    const auto tone = test::measureTone(probe.captured(), probe.capturedCount(), rate);
    EXPECT_NEAR(tone.frequency, 1000.0, 10.0);
    EXPECT_GT(tone.seconds, 0.7);
    EXPECT_NEAR(tone.rms, kToneAmplitude / std::sqrt(2.0), 0.03);
    // Both requested input channels reach the callback.
    EXPECT_EQ(probe.inputChannels, 2);
}

TEST_P(PulseAudioDeviceToneTest, OutputComesOutOfTheSinkMonitor) {
    const double rate = GetParam();
    const auto wav = juce::File::createTempFile(".wav");
    auto device = openDevice("Speakers", false, rate, 256);
    ASSERT_NE(device, nullptr);
    ProbeCallback probe(700.0);
    device->start(&probe);
    ASSERT_TRUE(waitForFlow(probe));
    // Recording starts only once audio flows, so it captures steady output.
    auto recorder = server_->startRecording("speakers.monitor", wav);
    ASSERT_NE(recorder, nullptr);
    juce::Thread::sleep(1000);
    recorder->terminate();
    device->stop();

    double recordedRate = 0.0;
    const auto recorded = test::readWavChannel(wav, recordedRate);
    wav.deleteFile();
    // The monitor is recorded at 48000 Hz whatever rate the device was opened with, so the tone is
    // measured at that rate.
    ASSERT_EQ(recordedRate, 48000.0);
    const auto tone = test::measureTone(recorded.data(), recorded.size(), recordedRate);
    EXPECT_NEAR(tone.frequency, 700.0, 7.0);
    // Of the 1 s recorded, more than 0.6 s must carry the tone.
    EXPECT_GT(tone.seconds, 0.6);
    EXPECT_NEAR(tone.rms, kToneAmplitude / std::sqrt(2.0), 0.03);
}

INSTANTIATE_TEST_SUITE_P(Rates, PulseAudioDeviceToneTest, ::testing::Values(48000.0, 44100.0));

TEST_F(PulseAudioDeviceTypeTest, OpeningAMissingDeviceFailsWithItsName) {
    for (const bool isInput : {true, false}) {
        // Creating a device succeeds for any name. The missing device only shows up at open().
        std::unique_ptr<juce::AudioIODevice> device(isInput ? type_.createDevice({}, "Nowhere Mic")
                                                            : type_.createDevice("Nowhere Mic", {}));
        ASSERT_NE(device, nullptr);
        juce::BigInteger stereo;
        stereo.setRange(0, 2, true);
        const auto error = device->open(stereo, stereo, 48000.0, 256);
        EXPECT_EQ(error, juce::String::fromUTF8("Audiogerät nicht gefunden: Nowhere Mic"));
        EXPECT_EQ(device->getLastError(), error);
        EXPECT_FALSE(device->isOpen());
    }
    // A device named with both an output and an input, or with neither, is refused.
    EXPECT_EQ(type_.createDevice("Speakers", "Monitor of Speakers"), nullptr);
    EXPECT_EQ(type_.createDevice({}, {}), nullptr);
}

class PulseAudioDeviceHotPlugTest : public PulseAudioDeviceTypeTest,
                                    public ::testing::WithParamInterface<bool> {};

TEST_P(PulseAudioDeviceHotPlugTest, AVanishedDeviceReportsAnErrorAndStopsPlaying) {
    const bool isInput = GetParam();
    // A sink loaded for this test alone, so unplugging it leaves the suite's devices in place.
    ASSERT_TRUE(server_->loadSink({"usb_headset", "USB Headset"}));
    type_.scanForDevices();
    const juce::String name = isInput ? "Monitor of USB Headset" : "USB Headset";
    auto device = openDevice(name, isInput, 48000.0, 256);
    ASSERT_NE(device, nullptr);
    ProbeCallback probe;
    device->start(&probe);
    juce::Thread::sleep(300);
    ASSERT_TRUE(device->isPlaying());

    const double unplugged = juce::Time::getMillisecondCounterHiRes();
    ASSERT_TRUE(server_->unloadSink("usb_headset"));
    // Polls every 5 ms for at most 3 s. The loss must be seen within 1 s.
    while (device->isPlaying() && juce::Time::getMillisecondCounterHiRes() - unplugged < 3000.0)
        juce::Thread::sleep(5);
    const double detectedMs = juce::Time::getMillisecondCounterHiRes() - unplugged;

    EXPECT_FALSE(device->isPlaying());
    EXPECT_LT(detectedMs, 1000.0);
    EXPECT_EQ(probe.error(), juce::String::fromUTF8("Audiogerät nicht mehr verfügbar: ") + name);
    // No callbacks may arrive once the error has been reported.
    const int afterError = probe.callbacks;
    juce::Thread::sleep(100);
    EXPECT_EQ(probe.callbacks, afterError);
    // stop() after the loss still produces exactly one stop notice.
    device->stop();
    EXPECT_EQ(probe.stops, 1);
    type_.scanForDevices();
    // After a rescan the name is no longer listed.
    EXPECT_FALSE(type_.getDeviceNames(isInput).contains(name));
    std::cout << name << ": loss seen after " << detectedMs << " ms (error reported after "
              << probe.errorAtMs - unplugged << " ms)\n";
}

TEST_P(PulseAudioDeviceHotPlugTest, AStalledCallbackCountsAnXRun) {
    const bool isInput = GetParam();
    auto device = openDevice(isInput ? "Monitor of Speakers" : "Speakers", isInput, 48000.0, 256);
    ASSERT_NE(device, nullptr);
    ProbeCallback probe;
    device->start(&probe);
    ASSERT_TRUE(waitForFlow(probe));
    const int before = device->getXRunCount();
    // Stalls the fifth block from now for 700 ms. The 1200 ms wait leaves time for the stall to be
    // counted.
    probe.stallAt = probe.callbacks + 5;
    juce::Thread::sleep(1200);
    const int after = device->getXRunCount();
    device->stop();
    EXPECT_GT(after, before);
    // A stall counts as an xrun but reports no error.
    EXPECT_TRUE(probe.error().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Sides, PulseAudioDeviceHotPlugTest, ::testing::Values(true, false),
                         [](const auto& sideInfo) { return sideInfo.param ? "Input" : "Output"; });

// The way the engine opens each slot: a manager asked for one named device on one side.
TEST_F(PulseAudioDeviceTypeTest, WorksBehindTheFrameworkDeviceManager) {
    // juce::AudioDeviceManager needs the framework's message system running, which this scope
    // provides.
    const juce::ScopedJuceInitialiser_GUI framework;
    struct Case {
        const char* device;
        bool isInput;
        int activeChannels;  // Desk Mic is mono
    };
    for (const Case& c : {Case{"Desk Mic", true, 1}, Case{"Speakers", false, 2}}) {
        // A fresh manager per case, so the second case does not start from the first one's device.
        juce::AudioDeviceManager manager;
        for (auto& type : createPlatformDeviceTypes()) manager.addAudioDeviceType(std::move(type));
        manager.setCurrentAudioDeviceType("PulseAudio", true);
        ASSERT_NE(manager.getCurrentDeviceTypeObject(), nullptr);
        ASSERT_EQ(manager.getCurrentDeviceTypeObject()->getTypeName(), "PulseAudio");

        juce::AudioDeviceManager::AudioDeviceSetup setup;
        (c.isInput ? setup.inputDeviceName : setup.outputDeviceName) = c.device;
        setup.sampleRate = 48000.0;
        setup.bufferSize = 480;
        // With default channels off, the explicit two-channel mask applies. Desk Mic still ends up
        // with one active channel because it is mono.
        setup.useDefaultInputChannels = false;
        setup.useDefaultOutputChannels = false;
        (c.isInput ? setup.inputChannels : setup.outputChannels).setRange(0, 2, true);
        ASSERT_EQ(manager.setAudioDeviceSetup(setup, false), "") << c.device;
        auto* device = manager.getCurrentAudioDevice();
        ASSERT_NE(device, nullptr) << c.device;
        ProbeCallback probe;
        manager.addAudioCallback(&probe);
        EXPECT_TRUE(waitForFlow(probe)) << c.device;
        EXPECT_TRUE(device->isPlaying());
        EXPECT_EQ(device->getName(), c.device);
        const auto active = c.isInput ? device->getActiveInputChannels() : device->getActiveOutputChannels();
        EXPECT_EQ(active.countNumberOfSetBits(), c.activeChannels) << c.device;
        // The manager passes the requested 480-sample blocks through unchanged.
        EXPECT_EQ(probe.minBlock, 480);
        manager.removeAudioCallback(&probe);
        manager.closeAudioDevice();
    }
}

TEST_F(PulseAudioDeviceTypeTest, IsOfferedOnlyWhenAServerAnswers) {
    const auto types = createPlatformDeviceTypes();
    // Exactly one type is offered here, PulseAudio.
    ASSERT_EQ(types.size(), 1u);
    EXPECT_EQ(types.front()->getTypeName(), "PulseAudio");

    const juce::String server = getenv("PULSE_SERVER");
    // PULSE_SERVER points at a socket path that does not exist, and is restored afterwards.
    setenv("PULSE_SERVER", ("unix:" + server_->getFolder().getFullPathName() + "/missing").toRawUTF8(), 1);
    // With no server answering, no device type is offered at all.
    EXPECT_TRUE(createPlatformDeviceTypes().empty());
    setenv("PULSE_SERVER", server.toRawUTF8(), 1);
}

}  // namespace
}  // namespace vmp
