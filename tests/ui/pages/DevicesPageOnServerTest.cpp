// The devices page on a real (throw-away) PulseAudio server: the device lists
// and the five-second test recording played back on the monitor output.
#include <gtest/gtest.h>

#include "tests/ui/pages/PageOnServerTest.h"
#include "ui/pages/DevicesPage.h"

namespace vmp::ui {
namespace {

// Fixture on a running sound server; recordTest drives one full test take through the page and
// returns only after the page reports that the capture has finished.
class DevicesPageOnServer : public test::PageOnServer {
  protected:
    // A test recording of a tone played into the simulated microphone.
    void recordTest(DevicesPage& page, double frequency) const {
        const auto wav = folder_.getChildFile("tone.wav");
        ASSERT_TRUE(vmp::test::writeToneWav(wav, frequency, 7.0, 48000.0, 0.3f));
        // The tone goes to the mic_sim sink, whose monitor is chosen as the engine input in the
        // playback test, so the engine hears it.
        const auto player = server_->startPlaying(wav, "mic_sim");
        ASSERT_NE(player, nullptr);
        // A short dispatch gives the player time to start before the capture begins.
        juce::MessageManager::getInstance()->runDispatchLoopUntil(300);
        page.testButton().triggerClick();
        vmp::test::runMessageLoopUntil([&] { return page.isTestRunning(); }, 1000);
        ASSERT_TRUE(page.isTestRunning());
        // The predicate calls refresh on each pass because the page advances its test state there;
        // the wait gives up after ten seconds.
        vmp::test::runMessageLoopUntil(
            [&] {
                page.refresh();
                return !page.isTestRunning();
            },
            10000);
        ASSERT_FALSE(page.isTestRunning());
        player->terminate();
    }
};

TEST_F(DevicesPageOnServer, CablesNeverShowUpAsMonitorOutputs) {
    DevicesPage page(*state_);
    juce::StringArray outputs;
    // The item texts are copied into a StringArray so that contains can search them.
    for (int i = 0; i < page.monitorBox().getNumItems(); ++i) outputs.add(page.monitorBox().getItemText(i));
    EXPECT_TRUE(outputs.contains(kPhones));
    EXPECT_FALSE(outputs.contains(kCableB));
    EXPECT_EQ(page.monitorBox().getTextWhenNothingSelected(), juce::String::fromUTF8("Kopfhörer wählen ..."));
    EXPECT_TRUE(page.inputBox().getNumItems() > 0);
}

TEST_F(DevicesPageOnServer, TheTestRecordingPlaysAAndBAndASecondOneReplacesIt) {
    // The input is the monitor of the simulated mic, and the wait makes sure the input is open
    // before the page and the capture exist.
    state_->setInputDevice("Monitor of Mic Sim");
    state_->setMonitorDevice(kPhones);
    vmp::test::runMessageLoopUntil([&] { return engine_->getStatus().inputOpen; });
    ASSERT_TRUE(engine_->getStatus().inputOpen);
    DevicesPage page(*state_);

    recordTest(page, 440.0);
    EXPECT_TRUE(engine_->isPlaying());
    EXPECT_EQ(engine_->playbackSource(), PlaybackSource::Processed);
    EXPECT_GT(monitorTone().rms, 0.01);  // B: the processed take
    // Switching to A plays the original take; its pitch must match the 440 Hz tone within 5 Hz.
    page.playOriginalButton().triggerClick();
    const auto first = monitorTone();
    EXPECT_EQ(engine_->playbackSource(), PlaybackSource::Original);
    EXPECT_NEAR(first.frequency, 440.0, 5.0);
    EXPECT_GT(first.rms, 0.01);

    // A second take at 1000 Hz replaces the first, so A now carries the new tone.
    recordTest(page, 1000.0);
    page.playOriginalButton().triggerClick();
    EXPECT_NEAR(monitorTone().frequency, 1000.0, 10.0);
    page.stopButton().triggerClick();
    vmp::test::runMessageLoopUntil([&] { return !engine_->isPlaying(); }, 1000);
    EXPECT_FALSE(engine_->isPlaying());
}

}  // namespace
}  // namespace vmp::ui
