// The devices page on a real (throw-away) PulseAudio server: the device lists
// and the five-second test recording played back on the monitor output.
#include <gtest/gtest.h>

#include "tests/support/MessageLoop.h"
#include "tests/support/PulseAudioServer.h"
#include "tests/support/TestTones.h"
#include "tests/ui/main/UiTestSupport.h"
#include "ui/pages/DevicesPage.h"

namespace vmp::ui {
namespace {

const juce::String kPhones = juce::String::fromUTF8("Kopfhörer (USB)");
const juce::String kCableB = "CABLE-B Input (VB-Audio Cable B)";

class DevicesPageOnServer : public test::StateWithInterface {
  protected:
    static void SetUpTestSuite() {
        server_ = new vmp::test::PulseAudioServer();
        started_ = server_->start({{"mic_sim", "Mic Sim"}, {"phones", kPhones}, {"cable_b", kCableB}});
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }

    void SetUp() override {
        ASSERT_TRUE(started_);
        StateWithInterface::SetUp();
    }

    // A test recording of a tone played into the simulated microphone.
    void recordTest(DevicesPage& page, double frequency) const {
        const auto wav = folder_.getChildFile("tone.wav");
        ASSERT_TRUE(vmp::test::writeToneWav(wav, frequency, 7.0, 48000.0, 0.3f));
        const auto player = server_->startPlaying(wav, "mic_sim");
        ASSERT_NE(player, nullptr);
        juce::MessageManager::getInstance()->runDispatchLoopUntil(300);
        page.testButton().triggerClick();
        vmp::test::runMessageLoopUntil([&] { return page.isTestRunning(); }, 1000);
        ASSERT_TRUE(page.isTestRunning());
        vmp::test::runMessageLoopUntil(
            [&] {
                page.refresh();
                return !page.isTestRunning();
            },
            10000);
        ASSERT_FALSE(page.isTestRunning());
        player->terminate();
    }

    // What the monitor output plays during the next second.
    vmp::test::ToneMeasurement monitorTone() const {
        const auto wav = folder_.getChildFile("monitor.wav");
        const auto recorder = server_->startRecording("phones.monitor", wav);
        if (recorder == nullptr) return {};
        juce::MessageManager::getInstance()->runDispatchLoopUntil(1000);
        recorder->terminate();
        double rate = 0.0;
        const auto samples = vmp::test::readWavChannel(wav, rate);
        return vmp::test::measureTone(samples.data(), samples.size(), rate);
    }

    static vmp::test::PulseAudioServer* server_;
    static bool started_;
};

vmp::test::PulseAudioServer* DevicesPageOnServer::server_ = nullptr;
bool DevicesPageOnServer::started_ = false;

TEST_F(DevicesPageOnServer, CablesNeverShowUpAsMonitorOutputs) {
    DevicesPage page(*state_);
    juce::StringArray outputs;
    for (int i = 0; i < page.monitorBox().getNumItems(); ++i) outputs.add(page.monitorBox().getItemText(i));
    EXPECT_TRUE(outputs.contains(kPhones));
    EXPECT_FALSE(outputs.contains(kCableB));
    EXPECT_EQ(page.monitorBox().getTextWhenNothingSelected(), juce::String::fromUTF8("Kopfhörer wählen ..."));
    EXPECT_TRUE(page.inputBox().getNumItems() > 0);
}

TEST_F(DevicesPageOnServer, TheTestRecordingPlaysAAndBAndASecondOneReplacesIt) {
    state_->setInputDevice("Monitor of Mic Sim");
    state_->setMonitorDevice(kPhones);
    vmp::test::runMessageLoopUntil([&] { return engine_->getStatus().inputOpen; });
    ASSERT_TRUE(engine_->getStatus().inputOpen);
    DevicesPage page(*state_);

    recordTest(page, 440.0);
    EXPECT_TRUE(engine_->isPlaying());
    EXPECT_EQ(engine_->playbackSource(), PlaybackSource::Processed);
    EXPECT_GT(monitorTone().rms, 0.01);  // B: the processed take
    page.playOriginalButton().triggerClick();
    const auto first = monitorTone();
    EXPECT_EQ(engine_->playbackSource(), PlaybackSource::Original);
    EXPECT_NEAR(first.frequency, 440.0, 5.0);
    EXPECT_GT(first.rms, 0.01);

    recordTest(page, 1000.0);
    page.playOriginalButton().triggerClick();
    EXPECT_NEAR(monitorTone().frequency, 1000.0, 10.0);
    page.stopButton().triggerClick();
    vmp::test::runMessageLoopUntil([&] { return !engine_->isPlaying(); }, 1000);
    EXPECT_FALSE(engine_->isPlaying());
}

}  // namespace
}  // namespace vmp::ui
