// The devices page without devices: bound controls, labels, and the test
// recording fed by the engine's demo voice.
#include "ui/pages/DevicesPage.h"

#include <gtest/gtest.h>

#include <cmath>

#include "chain/Decibels.h"
#include "tests/ui/main/UiTestSupport.h"

namespace vmp::ui {
namespace {

// Each test gets a fresh page sized 1083 by 803; TearDown destroys it before the base teardown
// because the page was built on *state_.
class DevicesPageTest : public test::StateWithInterface {
  protected:
    void SetUp() override {
        StateWithInterface::SetUp();
        page_ = std::make_unique<DevicesPage>(*state_);
        page_->setSize(1083, 803);
    }
    void TearDown() override {
        page_.reset();
        StateWithInterface::TearDown();
    }

    std::unique_ptr<DevicesPage> page_;
};

TEST_F(DevicesPageTest, BoundControlsWriteTheParametersAndFollowThem) {
    // Channel ids are one higher than the stored channel: id 3 stores 2, and a stored 1 selects id
    // 2.
    page_->channelBox().setSelectedId(3, juce::sendNotificationSync);
    EXPECT_EQ(state_->params().input.channel, 2);
    page_->gainSlider().setValue(12.5, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(state_->params().input.gainDb, 12.5f);
    click(page_->muteSwitch());
    EXPECT_TRUE(state_->params().input.mute);

    // An edit made through the state moves each bound control to the new value.
    state_->editParams([](ChainParams& p) {
        p.input.channel = 1;
        p.input.gainDb = -6.0f;
        p.input.mute = false;
    });
    EXPECT_EQ(page_->channelBox().getSelectedId(), 2);
    EXPECT_DOUBLE_EQ(page_->gainSlider().getValue(), -6.0);
    EXPECT_FALSE(page_->muteSwitch().getToggleState());
}

TEST_F(DevicesPageTest, MonitorControlsReachSettingsAndEngine) {
    // Fresh settings give a volume of 80 and processed monitoring.
    EXPECT_DOUBLE_EQ(page_->volumeSlider().getValue(), 80.0);
    EXPECT_TRUE(page_->processedSwitch().getToggleState());
    // The slider works in percent while the engine and the settings hold a fraction, so 35 becomes
    // 0.35.
    page_->volumeSlider().setValue(35.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(engine_->monitorVolume(), 0.35f);
    EXPECT_NEAR(state_->settings().getDoubleValue("monitorVolume"), 0.35, 1e-6);
    click(page_->processedSwitch());
    EXPECT_FALSE(engine_->isMonitorProcessed());
    EXPECT_FALSE(state_->settings().getBoolValue("monitorProcessed", true));

    // A page made later starts from the stored choices.
    DevicesPage later(*state_);
    EXPECT_DOUBLE_EQ(later.volumeSlider().getValue(), 35.0);
    EXPECT_FALSE(later.processedSwitch().getToggleState());
}

// The switch drives the engine, and a change made through the state moves the switch back.
TEST_F(DevicesPageTest, TheMonitoringSwitchFollowsTheEngine) {
    click(page_->monitoringSwitch());
    EXPECT_TRUE(engine_->isMonitoring());
    state_->setMonitoring(false);
    EXPECT_FALSE(page_->monitoringSwitch().getToggleState());
}

// Each status picks one text: an open input gives device and format lines, a lost one gives the
// reconnect note, an error gets a prefix, and an empty status says no device is open.
TEST_F(DevicesPageTest, TheDeviceLabelDescribesTheInput) {
    EngineStatus open;
    open.inputOpen = true;
    open.inputName = "Interface (USB)";
    open.inputSampleRate = 48000.0;
    open.inputChannels = 2;
    open.bitDepth = 24;
    open.bufferSize = 480;
    EngineStatus mono = open;
    mono.inputChannels = 1;
    // A rate of 44100.4 is shown as 44100, and one channel reads as mono.
    mono.inputSampleRate = 44100.4;
    EngineStatus lost;
    lost.inputLost = true;
    EngineStatus failed;
    failed.inputError = juce::String::fromUTF8("Audiogerät nicht gefunden: X");
    const struct {
        EngineStatus status;
        juce::String text;
    } cases[] = {
        {open,
         juce::String::fromUTF8("Gerät: Interface (USB)\nFormat: 48000 Hz · 2 Kanäle · Treiber 24 Bit · "
                                "intern 32-Bit-Float · Puffer 480 Samples")},
        {mono,
         juce::String::fromUTF8("Gerät: Interface (USB)\nFormat: 44100 Hz · 1 Kanal (Mono) · Treiber 24 "
                                "Bit · intern 32-Bit-Float · Puffer 480 Samples")},
        {lost, juce::String::fromUTF8("Verbindung verloren. Sobald das Gerät wieder angeschlossen ist, wird "
                                      "automatisch neu verbunden.")},
        {failed, juce::String::fromUTF8("Fehler: Audiogerät nicht gefunden: X")},
        {EngineStatus{}, juce::String::fromUTF8("Kein Gerät geöffnet.")},
    };
    // deviceInfoText is static, so the cases need no open device.
    for (const auto& c : cases) EXPECT_EQ(DevicesPage::deviceInfoText(c.status), c.text);

    // Once the language is en, translate turns the German text into the English line.
    setLanguage("en");
    EXPECT_EQ(
        vmp::translate(DevicesPage::deviceInfoText(open)),
        juce::String::fromUTF8("Device: Interface (USB)\nFormat: 48000 Hz · 2 channels · driver 24 bit · "
                               "internal 32-bit float · buffer 480 samples"));
}

TEST_F(DevicesPageTest, LoudspeakerMonitoringTurnsTheMonitorLabelIntoAWarning) {
    EngineStatus open;
    open.monitorOpen = true;
    // 23.46 ms is shown rounded to one decimal, as 23.5.
    open.latencyToMonitorMs = 23.46f;
    EXPECT_EQ(DevicesPage::monitorInfoText(open, "Phones", true),
              juce::String::fromUTF8(
                  "Latenz Mithören: ca. 23.5 ms (berechnet aus Treiberangaben + gemessener Pufferfüllung)"));
    // With no device named, the label asks for one first.
    EXPECT_EQ(DevicesPage::monitorInfoText({}, "", true),
              juce::String::fromUTF8("Wähle zuerst ein Ausgabegerät (Kopfhörer)."));

    const juce::String warning = juce::String::fromUTF8(
        "Ausgabegerät ist nicht geöffnet.\nAchtung: Monitoring über Lautsprecher kann Rückkopplungen "
        "erzeugen. "
        "Kopfhörer verwenden!");
    // A loudspeaker device with monitoring on adds the feedback warning in the warn colour; with
    // monitoring off only the plain status remains, in textDim.
    state_->setMonitorDevice("Lautsprecher (Realtek)");
    state_->setMonitoring(true);
    page_->refresh();
    EXPECT_EQ(page_->monitorLabel().getText(), warning);
    EXPECT_EQ(page_->monitorLabel().findColour(juce::Label::textColourId), palette().warn);
    state_->setMonitoring(false);
    page_->refresh();
    EXPECT_EQ(page_->monitorLabel().getText(), juce::String::fromUTF8("Ausgabegerät ist nicht geöffnet."));
    EXPECT_EQ(page_->monitorLabel().findColour(juce::Label::textColourId), palette().textDim);
    // Headphones are never loudspeakers, even when the name says both.
    state_->setMonitorDevice(juce::String::fromUTF8("Lautsprecher/Kopfhörer (USB)"));
    state_->setMonitoring(true);
    page_->refresh();
    EXPECT_FALSE(page_->monitorLabel().getText().contains("Achtung"));
}

// Without an open input the test only sets the label: no capture starts and both playback buttons
// stay disabled.
TEST_F(DevicesPageTest, ATestWithoutMicrophoneOnlySaysSo) {
    click(page_->testButton());
    EXPECT_EQ(page_->testLabel().getText(), "Kein Mikrofon aktiv.");
    EXPECT_FALSE(page_->isTestRunning());
    EXPECT_FALSE(engine_->isCalibrationCapturing());
    EXPECT_TRUE(page_->testButton().isEnabled());
    EXPECT_FALSE(page_->playOriginalButton().isEnabled());
    EXPECT_FALSE(page_->playProcessedButton().isEnabled());
}

TEST_F(DevicesPageTest, TheTestRecordsFiveSecondsAndPlaysBLoudnessMatched) {
    // Input fed before the click is not counted: the 2.0 fed afterwards reads as 40 %, which is 2
    // of the five seconds.
    engine_->feedDemoInput(0.1);
    click(page_->testButton());
    EXPECT_TRUE(page_->isTestRunning());
    EXPECT_FALSE(page_->testButton().isEnabled());
    engine_->feedDemoInput(2.0);
    page_->refresh();
    EXPECT_EQ(page_->testLabel().getText(), juce::String::fromUTF8("Aufnahme läuft ... 40 %"));
    // The button is disabled while capturing, so this click neither restarts nor stops the take.
    click(page_->testButton());  // disabled: the capture goes on
    EXPECT_NEAR(engine_->calibrationCaptureProgress(), 0.4, 0.01);

    // Another 3.1 brings the take past five seconds; refresh then ends the test, enables both
    // playback buttons and starts B.
    engine_->feedDemoInput(3.1);
    page_->refresh();
    EXPECT_FALSE(page_->isTestRunning());
    EXPECT_TRUE(page_->testButton().isEnabled());
    EXPECT_TRUE(page_->playOriginalButton().isEnabled());
    EXPECT_TRUE(page_->playProcessedButton().isEnabled());
    EXPECT_EQ(engine_->playbackSource(), PlaybackSource::Processed);
    EXPECT_EQ(page_->testLabel().getText(),
              juce::String::fromUTF8(
                  "Fertig – B (bearbeitet) wird abgespielt. Beide Versionen sind lautheitsangeglichen."));
    click(page_->playOriginalButton());
    EXPECT_EQ(engine_->playbackSource(), PlaybackSource::Original);
    click(page_->stopButton());
    EXPECT_FALSE(engine_->isPlaying());
}

// originalGainFor gives the gain that brings A to the loudness of B, clamped to ±24 dB: B 30 dB
// louder yields 24, 30 dB quieter yields -24, 6 dB yields 6, and equal takes yield 0.
TEST_F(DevicesPageTest, TakeAIsMatchedToBWithinTwentyFourDecibels) {
    const std::vector<float> quiet(4800, 0.001f);
    const struct {
        float processedLouderDb;
        float expectedGainDb;
    } cases[] = {{30.0f, 24.0f}, {6.0f, 6.0f}, {-30.0f, -24.0f}, {0.0f, 0.0f}};
    for (const auto& c : cases) {
        // B is the quiet take scaled by the wanted difference, so the loudness gap is exactly
        // processedLouderDb.
        std::vector<float> processed(quiet.size(), 0.001f * dbToGain(c.processedLouderDb));
        EXPECT_NEAR(gainToDb(DevicesPage::originalGainFor(quiet, processed)), c.expectedGainDb, 0.01)
            << c.processedLouderDb;
    }
}

}  // namespace
}  // namespace vmp::ui
