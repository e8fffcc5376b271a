// AppState's devices, routing, virtual cable and default microphone against a
// real (throw-away) PulseAudio server.
#include <gtest/gtest.h>

#include "platform/AudioEndpoints.h"
#include "platform/VirtualCableNames.h"
#include "state/AppState.h"
#include "tests/state/StateTestSupport.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/PulseAudioServer.h"

namespace vmp {
namespace {

// The name has a non-ASCII character and is built from UTF-8, so the umlaut survives the
// conversion into a JUCE string.
const juce::String kHeadphones = juce::String::fromUTF8("Kopfhörer (USB)");

class AppStateOnServer : public test::StateFixture {
  protected:
    // One PulseAudio server serves the whole suite, with five sinks and one source. The monitors
    // of the sinks, such as Monitor of MicX, are picked as microphones in the tests.
    static void SetUpTestSuite() {
        server_ = new test::PulseAudioServer();
        started_ = server_->start({{"mic_x", "MicX"},
                                   {"mic_y", "MicY"},
                                   {"speakers", "Lautsprecher (Realtek)"},
                                   {"vb_cable", "CABLE Input (VB-Audio Virtual Cable)"},
                                   {"phones", kHeadphones}},
                                  {{"desk_mic", "Desk Mic", 1}});
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }

    void SetUp() override {
        // A failed server start fails every test here rather than the suite setup.
        ASSERT_TRUE(started_);
        // Each test starts with Desk Mic as the default source, because setCableAsDefaultMic
        // changes it.
        ASSERT_TRUE(server_->pactl({"set-default-source", "desk_mic"}));
        StateFixture::SetUp();
        // The engine must run on PulseAudio, or the device names below would not exist.
        ASSERT_EQ(engine_->deviceType(), "PulseAudio");
    }

    void TearDown() override {
        StateFixture::TearDown();
        // Removes the program's own cable modules and the modules loaded during the test, so a
        // cable made in one test is gone in the next.
        server_->unloadModulesMentioning(kVirtualCableSink);
        server_->unloadRuntimeModules();
    }

    static test::PulseAudioServer* server_;
    static bool started_;
};

test::PulseAudioServer* AppStateOnServer::server_ = nullptr;
bool AppStateOnServer::started_ = false;

TEST_F(AppStateOnServer, EachMicrophoneKeepsItsOwnProfile) {
    auto state = makeState();
    state->setInputDevice("Monitor of MicX");
    state->editParams([](ChainParams& p) {
        p.input.gainDb = 7.0f;
        p.comp.ratio = 5.0f;
    });
    // Applies the fourth listed preset; its name is kept to check that it carries over to the next
    // microphone.
    state->applyPreset(state->presetStore().listPresets()[3]);
    const juce::String presetOfX = state->presetName();

    state->setInputDevice("Monitor of MicY");
    EXPECT_EQ(state->params().input.gainDb, 0.0f);  // a new microphone starts at 0 dB …
    EXPECT_EQ(state->presetName(), presetOfX);      // … with the sound it found
    EXPECT_EQ(state->settings().getValue("inputDevice"), "Monitor of MicY");
    // MicY gets its own gain of -3 dB, so the switches below show that the two profiles are kept
    // apart.
    state->editParams([](ChainParams& p) { p.input.gainDb = -3.0f; });

    state->setInputDevice("Monitor of MicX");
    EXPECT_EQ(state->params().input.gainDb, 7.0f);
    EXPECT_EQ(state->presetName(), presetOfX);
    state->setInputDevice("Monitor of MicY");
    EXPECT_EQ(state->params().input.gainDb, -3.0f);
    // The engine's status catches up later, so the message loop runs until it names MicY.
    test::runMessageLoopUntil([&] { return engine_->getStatus().inputName == "Monitor of MicY"; });
    EXPECT_TRUE(engine_->getStatus().inputOpen);
    EXPECT_EQ(engine_->getStatus().inputName, "Monitor of MicY");
}

TEST_F(AppStateOnServer, AStoredProfileBringsItsNoiseProfileBack) {
    auto state = makeState();
    const juce::String profile =
        R"({"mic":"Monitor of MicX","params":{"input.gainDb":4},"preset":"Kalibriert","modified":false,)"
        R"("noiseFloor":-62.5,"noiseRate":48000,"noiseProfile":"0.001000,0.002000,,0.003000"})";
    // micProfileKey gives the settings key for one microphone; a value stored there before
    // setInputDevice is what gets loaded.
    state->settings().setValue(micProfileKey("Monitor of MicX"), profile);
    state->setInputDevice("Monitor of MicX");
    EXPECT_EQ(state->presetName(), "Kalibriert");
    EXPECT_EQ(state->params().input.gainDb, 4.0f);
    EXPECT_FLOAT_EQ(state->noiseFloorDb(), -62.5f);
    EXPECT_EQ(state->noiseRate(), 48000.0);
    EXPECT_EQ(state->noiseProfile(), (std::vector<float>{0.001f, 0.002f, 0.003f}));
}

TEST_F(AppStateOnServer, AMicrophoneWithoutProfileStartsWithoutTheOthersNoiseRateAndGain) {
    auto state = makeState();
    state->settings().setValue(
        micProfileKey("Monitor of MicX"),
        R"({"mic":"Monitor of MicX","params":{"input.gainDb":4},"preset":"Kalibriert","modified":false,)"
        R"("noiseFloor":-62.5,"noiseRate":44100,"noiseProfile":"0.001000,0.002000,0.003000"})");
    state->setInputDevice("Monitor of MicX");
    // The three noise values from MicX's profile reach the engine.
    ASSERT_EQ(engine_->noiseProfileSize(), 3);

    // Counts stateChanged calls made during the switch to MicY only.
    struct Counter : AppState::Listener {
        void stateChanged() override { ++changes; }
        int changes = 0;
    } listener;
    state->addListener(&listener);
    // MicY has no stored profile, so its noise profile, rate and gain are reset instead of being
    // carried over from MicX.
    state->setInputDevice("Monitor of MicY");
    state->removeListener(&listener);
    EXPECT_EQ(engine_->noiseProfileSize(), 0) << "MicX's noise must not stay in the chain";
    EXPECT_TRUE(state->noiseProfile().empty());
    EXPECT_EQ(state->noiseRate(), 0.0);
    EXPECT_EQ(state->params().input.gainDb, 0.0f);
    EXPECT_GE(listener.changes, 1) << "pages showing the gain must hear of it";

    state->setInputDevice("Monitor of MicX");  // stores MicY's profile on the way
    // Leaving MicY wrote its profile, which must have rate 0 and an empty noise profile.
    const juce::var storedY = juce::JSON::parse(state->settings().getValue(micProfileKey("Monitor of MicY")));
    EXPECT_EQ(static_cast<double>(storedY["noiseRate"]), 0.0) << "not MicX's rate";
    EXPECT_EQ(storedY["noiseProfile"].toString(), "");
}

TEST_F(AppStateOnServer, StartOpensTheStoredDevicesAndWaitsForAMissingMicrophone) {
    // Settings name a microphone the server does not have, together with the cable, the speakers
    // and a buffer size of 512.
    writeSettings({{"inputDevice", "Monitor of Unplugged"},
                   {"cableDevice", "CABLE Input (VB-Audio Virtual Cable)"},
                   {"monitorDevice", "Lautsprecher (Realtek)"},
                   {"bufferSize", "512"}});
    auto state = makeState();
    state->applySettingsToEngine();
    // Gives the engine time to open the devices it can.
    runFor(1200);
    const EngineStatus status = engine_->getStatus();
    // The missing microphone is not open but stays wanted and selected, while the cable and the
    // monitor do open.
    EXPECT_FALSE(status.inputOpen);
    EXPECT_EQ(engine_->wantedInput(), "Monitor of Unplugged");
    EXPECT_EQ(state->inputDevice(), "Monitor of Unplugged");
    EXPECT_TRUE(status.cableOpen);
    EXPECT_TRUE(status.monitorOpen);
    EXPECT_EQ(engine_->wantedBufferSize(), 512);
}

TEST_F(AppStateOnServer, AFirstStartTakesTheFirstMicrophoneAndFindsTheCable) {
    auto state = makeState();
    state->applySettingsToEngine();
    test::runMessageLoopUntil([&] { return engine_->getStatus().cableOpen; });
    // With no settings, the first listed input is chosen and the existing cable output is found by
    // its name; no monitor is opened.
    EXPECT_EQ(state->inputDevice(), engine_->listInputDevices()[0]);
    EXPECT_EQ(state->cableDevice(), "CABLE Input (VB-Audio Virtual Cable)");
    EXPECT_TRUE(engine_->getStatus().cableOpen);
    EXPECT_FALSE(engine_->getStatus().monitorOpen);
}

TEST_F(AppStateOnServer, MonitoringNeverPlaysIntoTheCable) {
    auto state = makeState();
    // Choosing the cable as monitor device turns monitoring off, and monitoring stays refused
    // until another output is chosen.
    state->setCableDevice("CABLE Input (VB-Audio Virtual Cable)");
    state->setMonitoring(true);
    EXPECT_TRUE(engine_->isMonitoring());
    state->setMonitorDevice("CABLE Input (VB-Audio Virtual Cable)");
    EXPECT_FALSE(engine_->isMonitoring());
    state->setMonitoring(true);
    EXPECT_FALSE(engine_->isMonitoring());
    state->setMonitorDevice("Lautsprecher (Realtek)");
    state->setMonitoring(true);
    EXPECT_TRUE(engine_->isMonitoring());
}

TEST_F(AppStateOnServer, EnsureMonitorPrefersHeadphonesThenAnyOutputButNoCable) {
    // The outputs Lautsprecher (Realtek), CABLE Input (VB-Audio Virtual Cable), Kopfhörer (USB).
    ASSERT_TRUE(server_->unloadSink("mic_x"));
    ASSERT_TRUE(server_->unloadSink("mic_y"));
    {
        auto state = makeState();
        // With both the speakers and the headphones present, the headphones are chosen.
        EXPECT_TRUE(state->ensureMonitorDevice());
        EXPECT_EQ(state->settings().getValue("monitorDevice"), kHeadphones);
    }
    ASSERT_TRUE(server_->unloadSink("phones"));
    // Clears the stored monitor choice so the new state picks again; with the headphones gone it
    // takes the speakers, not the cable.
    writeSettings({});
    auto state = makeState();
    EXPECT_TRUE(state->ensureMonitorDevice());
    EXPECT_EQ(state->settings().getValue("monitorDevice"), "Lautsprecher (Realtek)");
    test::runMessageLoopUntil([&] { return engine_->getStatus().monitorOpen; });
    EXPECT_TRUE(engine_->getStatus().monitorOpen);
}

TEST_F(AppStateOnServer, AutoConnectMakesTheProgramsOwnCableWhenThereIsNone) {
    // With no other cable present, autoConnectCable makes the program's own cable sink, returns no
    // error text and turns routing on, even though routing was off.
    ASSERT_TRUE(server_->unloadSink("vb_cable"));
    auto state = makeState();
    state->setCableRouting(false);
    EXPECT_EQ(state->autoConnectCable(), "");
    EXPECT_EQ(state->cableDevice(), kVirtualCableSinkDescription);
    EXPECT_TRUE(engine_->isCableRouting());
    test::runMessageLoopUntil([&] { return engine_->getStatus().cableOpen; });
    EXPECT_TRUE(engine_->getStatus().cableOpen);
    // Its microphone side would feed the voice back into itself.
    EXPECT_FALSE(engine_->listInputDevices().contains(kVirtualMicSourceDescription));
}

TEST_F(AppStateOnServer, TheOwnCableIsMadeAgainWhenItIsMissingAtStart) {
    // The settings name the program's own cable, which TearDown removed; applying the settings
    // must create it again.
    writeSettings({{"cableDevice", kVirtualCableSinkDescription}});
    auto state = makeState();
    state->applySettingsToEngine();
    test::runMessageLoopUntil([&] { return engine_->getStatus().cableOpen; });
    EXPECT_TRUE(engine_->listOutputDevices().contains(kVirtualCableSinkDescription));
    EXPECT_EQ(engine_->wantedCable(), kVirtualCableSinkDescription);
    EXPECT_TRUE(engine_->getStatus().cableOpen);
}

TEST_F(AppStateOnServer, AFirstStartWithoutAnyCableMakesTheOwnAndALaterStartKeepsTheUsersChoice) {
    // With no cable at all, the first start makes the program's own cable and routes to it.
    ASSERT_TRUE(server_->unloadSink("vb_cable"));
    {
        auto state = makeState();
        state->applySettingsToEngine();
        EXPECT_EQ(state->cableDevice(), kVirtualCableSinkDescription);
        EXPECT_TRUE(engine_->isCableRouting());
        test::runMessageLoopUntil([&] { return engine_->getStatus().cableOpen; });
        EXPECT_TRUE(engine_->getStatus().cableOpen) << "the voice reaches the virtual microphone at once";
    }
    // After the cable is removed, the settings store an empty cable with routing off; a new start
    // must keep that and make no cable.
    server_->unloadModulesMentioning(kVirtualCableSink);
    writeSettings({{"cableDevice", ""}, {"cableRouting", "0"}});
    auto state = makeState();
    state->applySettingsToEngine();
    EXPECT_FALSE(engine_->listOutputDevices().contains(kVirtualCableSinkDescription))
        << "a later start does not make a cable the user went without";
    EXPECT_FALSE(engine_->isCableRouting());
}

TEST_F(AppStateOnServer, TheCableBecomesTheDefaultMicrophoneAndTheOldOneComesBack) {
    auto state = makeState();
    // With no stored previous microphone, restoreDefaultMic returns a message instead of an empty
    // string.
    EXPECT_EQ(state->restoreDefaultMic(),
              juce::String::fromUTF8("Es wurde kein früheres Standardmikrofon gespeichert."));
    ASSERT_TRUE(server_->unloadSink("vb_cable"));  // only the program's own cable will be there
    ASSERT_EQ(state->autoConnectCable(), "");
    // The endpoints read the system default source directly, apart from AppState.
    const auto endpoints = createAudioEndpoints();
    const auto realMic = endpoints->getDefaultMicId();
    ASSERT_EQ(endpoints->getDefaultMicName(), "Desk Mic");

    EXPECT_EQ(state->setCableAsDefaultMic(), "");
    EXPECT_EQ(endpoints->getDefaultMicName(), kVirtualMicSourceDescription);
    EXPECT_EQ(state->setCableAsDefaultMic(), "");  // a second time must not remember the cable
    // The stored previous default is still Desk Mic, not the cable.
    EXPECT_EQ(state->settings().getValue("prevDefaultMicId"), realMic);
    EXPECT_EQ(state->settings().getValue("prevDefaultMicName"), "Desk Mic");

    EXPECT_EQ(state->restoreDefaultMic(), "");
    EXPECT_EQ(endpoints->getDefaultMicId(), realMic);
    // Restoring removes the stored id but keeps the stored name.
    EXPECT_FALSE(state->settings().containsKey("prevDefaultMicId"));
    EXPECT_EQ(state->settings().getValue("prevDefaultMicName"), "Desk Mic");
}

}  // namespace
}  // namespace vmp
