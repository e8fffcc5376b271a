// The recording page on a real (throw-away) PulseAudio server: a pair
// recorded through the page, played as A, B and B live on the monitor
// output, and exported to files an independent decoder reads back.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/AudioEngine.h"
#include "tests/support/FfmpegDecode.h"
#include "tests/ui/pages/PageOnServerTest.h"
#include "ui/FileRequest.h"
#include "ui/pages/RecordingPage.h"
#include "ui/pages/RecordingPageList.h"

namespace vmp::ui {
namespace {

// Every tone, WAV and measurement in these tests uses 48 kHz.
constexpr double kRate = 48000.0;

// A sine with seconds × 48000 samples, truncated: 4 s gives 192000 samples.
std::vector<float> tone(double frequency, double seconds, float amplitude) {
    std::vector<float> samples(static_cast<size_t>(seconds * kRate));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = amplitude * static_cast<float>(std::sin(juce::MathConstants<double>::twoPi * frequency *
                                                             static_cast<double>(i) / kRate));
    return samples;
}

class RecordingPageOnServer : public test::PageOnServer {
  protected:
    void SetUp() override {
        PageOnServer::SetUp();
        // Set before the page is made, so its list reads this folder.
        state_->settings().setValue("recordingsFolder", recordings_.getFullPathName());
        // The headphones are the monitor device, whose monitor source monitorTone records.
        state_->setMonitorDevice(kPhones);
    }
    void TearDown() override {
        // Cleared so a handler that captures a test's local variable does not outlive the test.
        setFileRequestHandler({});
        page_.reset();
        PageOnServer::TearDown();
    }

    RecordingPage& page() {
        if (page_ == nullptr) {
            page_ = std::make_unique<RecordingPage>(*state_);
            page_->setSize(1084, 800);
        }
        return *page_;
    }

    // A written pair, listed and selected, which loads it.
    void loadPair(const std::vector<float>& a, const std::vector<float>& b) {
        ASSERT_TRUE(recordings_.createDirectory());
        // The two files share the stem "Paar" with the suffixes "_original" and "_bearbeitet", so
        // the list shows them as one entry; selecting row 0 loads both takes.
        ASSERT_TRUE(vmp::test::writeMonoWav(recordings_.getChildFile("Paar_original.wav"), a, kRate));
        ASSERT_TRUE(vmp::test::writeMonoWav(recordings_.getChildFile("Paar_bearbeitet.wav"), b, kRate));
        page().refreshList();
        page().recordingList().selectRow(0);
        ASSERT_EQ(page().takes().takeB().size(), b.size());
    }

    // The button's action at once (a framework click is posted).
    static void press(juce::Button& button) { button.onClick(); }

    juce::File recordings_ = folder_.getChildFile("Aufnahmen");
    std::unique_ptr<RecordingPage> page_;
};

TEST_F(RecordingPageOnServer, RecordsAPairWithItsTimeAndLoadsTheNewestAfterStop) {
    // The input is the monitor of the simulated microphone, so what plays into mic_sim reaches the
    // engine.
    state_->setInputDevice("Monitor of Mic Sim");
    vmp::test::runMessageLoopUntil([&] { return engine_->getStatus().inputOpen; });
    ASSERT_TRUE(engine_->getStatus().inputOpen);
    const auto wav = folder_.getChildFile("tone.wav");
    // Eight seconds of tone outlast the recording, which stops after about two seconds.
    ASSERT_TRUE(vmp::test::writeToneWav(wav, 440.0, 8.0, kRate, 0.3f));
    const auto player = server_->startPlaying(wav, "mic_sim");
    ASSERT_NE(player, nullptr);

    auto& p = page();
    auto& monitoring = p.monitoringToggle();
    EXPECT_FALSE(monitoring.getToggleState());
    monitoring.setToggleState(true, juce::dontSendNotification);
    press(monitoring);
    EXPECT_TRUE(engine_->isMonitoring()) << "the headphones are found";

    const auto shownTime = [&p] {
        p.refresh();
        return p.timeLabel().getText();
    };
    press(p.startButton());
    ASSERT_TRUE(engine_->isRecording());
    // The comma operator refreshes the page before the button state is read.
    EXPECT_FALSE((shownTime(), p.startButton().isEnabled()));
    EXPECT_TRUE(p.pauseButton().isEnabled() && p.stopRecordingButton().isEnabled());
    // Waits up to 6 s for the shown time to reach two seconds; the colour while recording is the
    // palette's "bad".
    vmp::test::runMessageLoopUntil([&] { return shownTime() == "REC  00:02"; }, 6000);
    EXPECT_EQ(shownTime(), "REC  00:02");
    EXPECT_EQ(p.timeLabel().findColour(juce::Label::textColourId), palette().bad);

    p.pauseButton().setToggleState(true, juce::dontSendNotification);
    press(p.pauseButton());
    EXPECT_TRUE(engine_->isRecordingPaused());
    EXPECT_TRUE(shownTime().startsWith("PAUSE  00:0")) << shownTime();
    // While paused the time shows "PAUSE" in the palette's warning colour.
    EXPECT_EQ(p.timeLabel().findColour(juce::Label::textColourId), palette().warn);

    press(p.stopRecordingButton());
    EXPECT_EQ(shownTime(), "");
    EXPECT_TRUE(p.startButton().isEnabled());
    // Take B appears only some time after stop, so the test waits up to 2 s.
    vmp::test::runMessageLoopUntil([&] { return !p.takes().takeB().empty(); }, 2000);
    player->terminate();

    ASSERT_EQ(p.listModel().files().size(), 1);
    EXPECT_EQ(p.recordingList().getSelectedRow(), 0);
    const auto& takes = p.takes();
    EXPECT_TRUE(takes.originalFile().existsAsFile());
    EXPECT_EQ(takes.processedFile(), p.listModel().files()[0]);
    EXPECT_EQ(engine_->playbackSource(), PlaybackSource::Live) << "the original exists";
    EXPECT_EQ(takes.takeA().size(), takes.takeB().size());
    // About two seconds were recorded, give or take half a second.
    EXPECT_NEAR(static_cast<double>(takes.takeA().size()) / kRate, 2.0, 0.5);
    const auto measured = vmp::test::measureTone(takes.takeA().data(), takes.takeA().size(), kRate);
    EXPECT_NEAR(measured.frequency, 440.0, 5.0);
}

TEST_F(RecordingPageOnServer, PlaysAThenBThenBLiveOnTheMonitorAndMovesThePlayhead) {
    // A steady tone is noise to the suppressor and keeps the gate shut: both
    // off, so the live chain lets it through.
    state_->editParams([](ChainParams& params) {
        params.noise.level = 0;
        params.gate.enabled = false;
    });
    loadPair(tone(440.0, 4.0, 0.3f), tone(880.0, 4.0, 0.3f));
    auto& p = page();
    // Selecting a mode while stopped starts playback.
    press(p.modeButton(PlaybackSource::Live));
    EXPECT_TRUE(engine_->isPlaying()) << "B live starts a stopped playback";
    // The monitor output was opened for the playback; what it plays counts once it runs.
    vmp::test::runMessageLoopUntil([this] { return engine_->getStatus().monitorOpen; });

    struct Case {
        PlaybackSource mode;
        double frequency;  // Live: the original through the chain
    };
    // Live plays the original (440 Hz) through the chain; Processed plays take B at 880 Hz.
    for (const auto& [mode, frequency] :
         {Case{PlaybackSource::Original, 440.0}, Case{PlaybackSource::Processed, 880.0},
          Case{PlaybackSource::Live, 440.0}}) {
        press(p.modeButton(mode));
        // Each mode is measured over one second of the monitor, within 10 Hz.
        EXPECT_NEAR(monitorTone().frequency, frequency, 10.0) << static_cast<int>(mode);
    }
    p.refresh();
    EXPECT_GT(p.waveform().playhead(), 0.0);
    // After refresh the waveform's playhead is the engine's playback position.
    EXPECT_DOUBLE_EQ(p.waveform().playhead(), engine_->playbackPosition());

    press(p.stopPlaybackButton());
    EXPECT_FALSE(engine_->isPlaying());
    press(p.playButton());
    EXPECT_TRUE(engine_->isPlaying());
    EXPECT_EQ(engine_->playbackSource(), PlaybackSource::Live) << "Abspielen keeps the mode";
}

TEST_F(RecordingPageOnServer, ExportsWavFlacAndMp3ThatAnIndependentDecoderReadsAsTakeB) {
    const auto b = tone(880.0, 2.0, 0.5f);
    loadPair(tone(440.0, 2.0, 0.3f), b);
    juce::File chosen;
    // Each file request is answered with the current `chosen`, which the loop sets before every
    // export.
    setFileRequestHandler([&chosen](const FileRequest&, FileAnswer reply) { reply(chosen); });
    for (const char* name : {"Stimme.wav", "Stimme.flac", "Stimme.mp3"}) {
        chosen = folder_.getChildFile(name);
        press(page().exportButton());
        // The export runs while the page reports busy; the test waits up to 10 s for it to finish.
        vmp::test::runMessageLoopUntil([this] { return !page().isBusy(); }, 10000);
        ASSERT_FALSE(page().isBusy()) << name;
        const auto decoded = vmp::test::decodeWithFfmpeg(chosen);
        ASSERT_TRUE(decoded.has_value()) << name;
        EXPECT_EQ(decoded->sampleRate, 48000) << name;
        EXPECT_EQ(decoded->channels, 1) << name;
        const auto measured = vmp::test::measureTone(decoded->samples.data(), decoded->samples.size(), kRate);
        EXPECT_NEAR(measured.frequency, 880.0, 2.0) << name;
        // A sine of amplitude 0.5 has an RMS of 0.5 / √2 ≈ 0.354.
        EXPECT_NEAR(measured.rms, 0.5 / std::sqrt(2.0), 0.02) << name;
        if (chosen.hasFileExtension("mp3")) {
            // MP3 is checked for its 192 kbit/s rate only, not sample by sample.
            EXPECT_NEAR(decoded->bitRate, 192000, 1000);
            EXPECT_TRUE(page().infoLabel().getText().startsWith("Exportiert (MP3, 192 kbit/s): "));
            continue;
        }
        EXPECT_EQ(page().infoLabel().getText(), "Exportiert: " + chosen.getFullPathName());
        ASSERT_EQ(decoded->samples.size(), b.size()) << name;
        // For WAV and FLAC every 997th sample must match take B within 1e-6.
        for (size_t i = 0; i < b.size(); i += 997)
            EXPECT_NEAR(decoded->samples[i], b[i], 1e-6) << name << " " << i;
    }
}

}  // namespace
}  // namespace vmp::ui
