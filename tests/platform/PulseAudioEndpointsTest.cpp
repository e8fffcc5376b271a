/*
 * Tests the Linux audio endpoints against a private PulseAudio or PipeWire server. The server is
 * started once for the whole suite with one speaker sink and two microphone sources. Before each
 * test the default source is reset to desk_mic, and each test gets a fresh AudioEndpoints object.
 * Results are checked against the server's own listings, read through pactl. The virtual cable is
 * checked as a null sink plus a remapped source, its audio path by playing a sine into the cable
 * and recording the virtual microphone, and the error paths by pointing PULSE_SERVER at a socket
 * that does not exist. An empty string returned by the endpoints means success.
 */
#include "platform/AudioEndpoints.h"
#include "platform/linux/PulseAudioDeviceType.h"

#include <gtest/gtest.h>
#include <juce_audio_devices/juce_audio_devices.h>

#include <cmath>
#include <memory>

#include "tests/support/PulseAudioServer.h"
#include "tests/support/TestTones.h"

namespace vmp {
namespace {

using test::PulseAudioServer;

// Expected messages that hold umlauts go through fromUTF8, because juce::String's plain char
// constructor expects ASCII.
const juce::String kSetFailed = juce::String::fromUTF8("Standardgerät konnte nicht gesetzt werden.");
const juce::String kMicNotFound = "Das virtuelle Mikrofon (CABLE Output) wurde nicht gefunden.";
const juce::String kCannotRead = juce::String::fromUTF8("Windows-Audiogeräte konnten nicht gelesen werden.");
// Only the third name matches the description the virtual microphone gets; "CABLE Output" alone
// fails with kMicNotFound further down.
const juce::StringArray kCableCandidates{"CABLE Output", "VB-Audio Virtual Cable", "Velmora Pro Microphone"};

// The server's own view of one source, from pactl's JSON listing.
juce::var findSource(PulseAudioServer& server, const juce::String& name) {
    juce::String listing;
    // A void var comes back both when pactl fails and when no source has the name, so callers
    // check isObject before reading fields.
    if (!server.pactl({"--format=json", "list", "sources"}, &listing)) return {};
    const auto sources = juce::JSON::parse(listing);
    // getArray is null when the output is not a JSON array, for example empty output, and the loop
    // is then skipped.
    if (const auto* array = sources.getArray())
        for (const auto& source : *array)
            if (source["name"].toString() == name) return source;
    return {};
}

int countModulesMentioning(PulseAudioServer& server, const juce::String& fragment) {
    juce::String listing;
    // Returns -1 when pactl fails, so a failed listing is never mistaken for zero matching
    // modules.
    if (!server.pactl({"list", "short", "modules"}, &listing)) return -1;
    int count = 0;
    // Each line of the short listing is index, module name and arguments separated by tabs, so a
    // fragment containing a tab can pin both the module type and its first argument.
    for (const auto& line : juce::StringArray::fromLines(listing)) count += line.contains(fragment) ? 1 : 0;
    return count;
}

// Plays a sine through one output device of the PulseAudio type.
class SineCallback : public juce::AudioIODeviceCallback {
  public:
    explicit SineCallback(double frequency) : frequency_(frequency) {}

    void audioDeviceAboutToStart(juce::AudioIODevice* device) override {
        // Taken from the device before the first callback; the 48000 default only matters if
        // callbacks come without this call.
        rate_ = device->getCurrentSampleRate();
    }

    void audioDeviceIOCallbackWithContext(const float* const*, int, float* const* outputs, int numOutputs,
                                          int numSamples,
                                          const juce::AudioIODeviceCallbackContext&) override {
        for (int i = 0; i < numSamples; ++i) {
            // An amplitude of 0.5 gives an RMS of 0.5/√2 ≈ 0.354, which the recording test
            // expects.
            const auto value = static_cast<float>(0.5 * std::sin(phase_));
            // Per-sample step 2π·f/rate; at 523 Hz and 48000 Hz that is about 0.0685 rad.
            phase_ += juce::MathConstants<double>::twoPi * frequency_ / rate_;
            // The same sample goes to every output channel, so each side of the stereo cable
            // carries the tone.
            for (int channel = 0; channel < numOutputs; ++channel) outputs[channel][i] = value;
        }
        ++callbacks;
    }

    void audioDeviceStopped() override {}

    // Atomic because the audio thread increments it while other threads may read it.
    std::atomic<int> callbacks{0};

  private:
    double frequency_;
    double rate_ = 48000.0;
    double phase_ = 0.0;
};

class PulseAudioEndpointsTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // Started once for all tests; the result is kept so that each test fails in SetUp instead
        // of the whole suite failing to set up.
        server_ = new PulseAudioServer();
        serverStarted_ = server_->start({{"speakers", "Speakers"}}, {{"desk_mic", "Desk Microphone", 1},
                                                                     {"second_mic", "Second Microphone", 1}});
    }

    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }

    void SetUp() override {
        ASSERT_TRUE(serverStarted_);
        // Tests change the default source, so each one starts again from desk_mic.
        ASSERT_TRUE(server_->pactl({"set-default-source", "desk_mic"}));
    }

    static PulseAudioServer* server_;
    static bool serverStarted_;
    // Built per test from the factory, so no state carries over between tests on the client side.
    std::unique_ptr<AudioEndpoints> endpoints_ = createAudioEndpoints();
};

PulseAudioServer* PulseAudioEndpointsTest::server_ = nullptr;
bool PulseAudioEndpointsTest::serverStarted_ = false;

TEST_F(PulseAudioEndpointsTest, CreatesTheVirtualCableOnceAsAnOrdinaryMicrophone) {
    // Removes any cable an earlier test left behind, so the test starts without one.
    ASSERT_TRUE(server_->unloadModulesMentioning("velmora_cable"));
    EXPECT_FALSE(endpoints_->virtualCableExists());

    // Two calls in a row must both succeed, and the module counts below prove that the second call
    // reused the first cable.
    EXPECT_EQ(endpoints_->findOrCreateVirtualCable(), "");
    EXPECT_EQ(endpoints_->findOrCreateVirtualCable(), "");
    EXPECT_TRUE(endpoints_->virtualCableExists());
    // The tab between module name and arguments ties the count to the null-sink module itself.
    EXPECT_EQ(countModulesMentioning(*server_, "module-null-sink\tsink_name=velmora_cable"), 1);
    EXPECT_EQ(countModulesMentioning(*server_, "module-remap-source\tsource_name=velmora_mic"), 1);

    const auto microphone = findSource(*server_, "velmora_mic");
    ASSERT_TRUE(microphone.isObject());
    EXPECT_EQ(microphone["description"].toString(), "Velmora Pro Microphone");
    // These two properties make the remapped source show up as an ordinary sound-card microphone.
    EXPECT_EQ(microphone["properties"]["device.class"].toString(), "sound");
    EXPECT_EQ(microphone["properties"]["media.class"].toString(), "Audio/Source");
    EXPECT_EQ(countModulesMentioning(*server_, "master=velmora_cable.monitor"), 1);
    // PipeWire keeps the master in the module's arguments only.
    if (!server_->isPipeWire()) {
        EXPECT_EQ(microphone["properties"]["device.master_device"].toString(), "velmora_cable.monitor");
    }
    // The microphone is expected to be stereo at 48 kHz.
    EXPECT_TRUE(microphone["sample_specification"].toString().contains("2ch 48000Hz"));
    const auto cableMonitor = findSource(*server_, "velmora_cable.monitor");
    EXPECT_EQ(cableMonitor["description"].toString(), "Monitor of Velmora Pro Virtual Cable");

    // A cable whose microphone was removed gets it back, without a second sink.
    ASSERT_TRUE(server_->unloadModulesMentioning("source_name=velmora_mic"));
    EXPECT_FALSE(endpoints_->virtualCableExists());
    EXPECT_EQ(endpoints_->findOrCreateVirtualCable(), "");
    EXPECT_TRUE(endpoints_->virtualCableExists());
    // The repair reloads only the remapped source; the sink count stays at one.
    EXPECT_EQ(countModulesMentioning(*server_, "sink_name=velmora_cable"), 1);
}

TEST_F(PulseAudioEndpointsTest, WhatIsPlayedIntoTheCableIsRecordedFromTheVirtualMicrophone) {
    ASSERT_EQ(endpoints_->findOrCreateVirtualCable(), "");
    PulseAudioDeviceType type;
    type.scanForDevices();
    // The cable sink is opened as a playback device by its description.
    std::unique_ptr<juce::AudioIODevice> cable(type.createDevice("Velmora Pro Virtual Cable", {}));
    ASSERT_NE(cable, nullptr);
    juce::BigInteger stereo;
    // Bits 0 and 1 set means two output channels.
    stereo.setRange(0, 2, true);
    // No inputs, stereo output, 48 kHz and 256-sample buffers; an empty string means the device
    // opened.
    ASSERT_EQ(cable->open({}, stereo, 48000.0, 256), "");
    SineCallback sine(523.0);
    cable->start(&sine);
    const auto wav = juce::File::createTempFile(".wav");
    auto recorder = server_->startRecording("velmora_mic", wav);
    ASSERT_NE(recorder, nullptr);
    juce::Thread::sleep(3000);  // an idle null sink may hold back the first two seconds
    // The recorder stops before the player, so the recording does not end in silence from a
    // stopped stream.
    recorder->terminate();
    cable->stop();

    double rate = 0.0;
    const auto recorded = test::readWavChannel(wav, rate);
    wav.deleteFile();
    const auto tone = test::measureTone(recorded.data(), recorded.size(), rate);
    // A 523 Hz tone within 5 Hz, longer than half a second, with the RMS of a 0.5-amplitude sine
    // within 0.03.
    EXPECT_NEAR(tone.frequency, 523.0, 5.0);
    EXPECT_GT(tone.seconds, 0.5);
    EXPECT_NEAR(tone.rms, 0.5 / std::sqrt(2.0), 0.03);
}

TEST_F(PulseAudioEndpointsTest, ReadsAndSetsTheDefaultMicrophoneById) {
    EXPECT_EQ(endpoints_->getDefaultMicId(), "desk_mic");
    EXPECT_EQ(endpoints_->getDefaultMicName(), "Desk Microphone");

    EXPECT_EQ(endpoints_->setDefaultMicById("second_mic"), "");
    EXPECT_EQ(endpoints_->getDefaultMicId(), "second_mic");
    EXPECT_EQ(endpoints_->getDefaultMicName(), "Second Microphone");

    // A failed set reports kSetFailed and leaves the previous default in place.
    EXPECT_EQ(endpoints_->setDefaultMicById("no_such_source"), kSetFailed);
    EXPECT_EQ(endpoints_->getDefaultMicId(), "second_mic");
}

TEST_F(PulseAudioEndpointsTest, SetsTheDefaultMicrophoneByName) {
    ASSERT_EQ(endpoints_->findOrCreateVirtualCable(), "");
    struct Case {
        juce::StringArray candidates;
        juce::String result;
        juce::String defaultAfter;
    };
    // Each case gives the candidate names, the expected message and the default source afterwards;
    // "desk microphone" matches although the case differs, and "Monitor of Speakers" is a monitor,
    // which counts as not found.
    const Case cases[] = {
        {kCableCandidates, "", "velmora_mic"},
        {{"desk microphone"}, "", "desk_mic"},
        // The first source in the server's order wins, not the first candidate.
        {{"Second", "Microphone"}, "", "desk_mic"},
        {{"Monitor of Speakers"}, kMicNotFound, "desk_mic"},
        {{"CABLE Output"}, kMicNotFound, "desk_mic"},
    };
    for (const auto& c : cases) {
        // Successful cases move the default, so each case starts again from desk_mic.
        ASSERT_TRUE(server_->pactl({"set-default-source", "desk_mic"}));
        // The candidates are streamed into the failure text, so a failing case can be identified.
        EXPECT_EQ(endpoints_->setDefaultMicByName(c.candidates), c.result)
            << c.candidates.joinIntoString(", ");
        EXPECT_EQ(endpoints_->getDefaultMicId(), c.defaultAfter) << c.candidates.joinIntoString(", ");
    }
}

TEST_F(PulseAudioEndpointsTest, ReportsFailuresWithoutAServer) {
    // The current value is saved so it can be restored at the end.
    const juce::String server = getenv("PULSE_SERVER");
    // A socket path in the server's folder that does not exist makes every client connection fail.
    setenv("PULSE_SERVER", ("unix:" + server_->getFolder().getFullPathName() + "/missing").toRawUTF8(), 1);
    EXPECT_EQ(endpoints_->getDefaultMicId(), "");
    EXPECT_EQ(endpoints_->getDefaultMicName(), "");
    EXPECT_EQ(endpoints_->setDefaultMicById("desk_mic"), kSetFailed);
    // Setting by name reads the source list first, so it fails with kCannotRead, while setting by
    // id fails with kSetFailed.
    EXPECT_EQ(endpoints_->setDefaultMicByName(kCableCandidates), kCannotRead);
    EXPECT_EQ(endpoints_->findOrCreateVirtualCable(),
              "Keine Verbindung zum Audioserver (PulseAudio/PipeWire).");
    EXPECT_FALSE(endpoints_->virtualCableExists());
    // Only EXPECT is used above, so this restore always runs and later tests reach the server
    // again.
    setenv("PULSE_SERVER", server.toRawUTF8(), 1);
}

TEST_F(PulseAudioEndpointsTest, MicrophonePrivacySettingsDoNotExistHere) {
    // Here the call only returns the not-available message.
    EXPECT_EQ(endpoints_->openMicrophonePrivacySettings(),
              juce::String::fromUTF8("Auf diesem System nicht verfügbar."));
}

}  // namespace
}  // namespace vmp
