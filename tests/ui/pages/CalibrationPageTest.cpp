// The calibration page on the engine's demo voice: the steps and their
// controls, the analysis on its own thread, the A/B audition, the quick
// adjustments and the take-over.
#include "ui/pages/CalibrationPage.h"

#include <gtest/gtest.h>

#include "engine/AudioEngine.h"
#include "tests/support/MessageLoop.h"
#include "tests/ui/main/UiTestSupport.h"

namespace vmp::ui {
namespace {

struct Message {
    juce::MessageBoxIconType icon;
    juce::String title, text;
};

class CalibrationPageTest : public test::StateWithInterface {
  protected:
    void SetUp() override {
        StateWithInterface::SetUp();
        page_ = std::make_unique<CalibrationPage>(*state_);
        // The page gets a concrete size so that its layout runs and the visibility of its controls
        // can be checked.
        page_->setSize(1083, 803);
        // Every message box the page would raise is recorded instead, so a test can check its
        // count, icon, title and text.
        page_->onMessage = [this](juce::MessageBoxIconType icon, const juce::String& title,
                                  const juce::String& text) {
            messages_.push_back({icon, title, text});
        };
        page_->onNavigate = [this](int index) { navigated_ = index; };
        // The page reads time only through this clock, so the A/B alternation is stepped by adding
        // to nowMs_ instead of waiting.
        page_->setClock([this] { return nowMs_; });
    }
    void TearDown() override {
        // The page is destroyed first, so any result still posted later finds no page. The wait
        // that follows keeps an analysis thread from outliving the engine and state that the base
        // class tears down.
        page_.reset();
        waitForAnalyses();
        StateWithInterface::TearDown();
    }

    // Until every analysis thread ended and its result was delivered (or dropped).
    static void waitForAnalyses() {
        // The count of running analyses is static, so this works even after the page is gone. It
        // polls for up to 60 s, and the extra 100 ms of dispatching lets already posted results be
        // delivered or dropped.
        vmp::test::runMessageLoopUntil([] { return CalibrationPage::runningAnalyses() == 0; }, 60000);
        juce::MessageManager::getInstance()->runDispatchLoopUntil(100);
    }

    // Feeds the demo voice and refreshes the page as the main component would
    // until it reaches the step; the demo voice runs faster than real time.
    bool feedUntil(int step) {
        // Each round feeds a quarter second of demo audio, so 200 rounds cap the wait at 50 s of
        // demo input. The function returns false if the step is never reached.
        for (int pieces = 0; pieces < 200 && page_->step() != step; ++pieces) {
            engine_->feedDemoInput(0.25);
            // Only refresh moves the page from step to step, so it must follow each feed.
            page_->refresh();
        }
        return page_->step() == step;
    }

    void startWithDemoVoice() {
        // Without an open input, the start button only warns and the page stays idle (see the
        // first test).
        engine_->feedDemoInput(0.05);  // opens the demo input
        click(page_->startButton());
        ASSERT_EQ(page_->step(), CalibrationPage::kSilence);
    }

    // The screenshot mode's synthetic takes, analysed and shown as a result.
    void showResult() {
        // No capture is involved here: the page analyses synthetic takes itself and must land on a
        // valid result.
        ASSERT_TRUE(page_->showDemonstrationResult());
        ASSERT_EQ(page_->step(), CalibrationPage::kResult);
        // On failure, the report label is printed, because it carries the analysis notes.
        ASSERT_TRUE(page_->report().valid) << page_->reportLabel().getText();
    }

    std::unique_ptr<CalibrationPage> page_;
    std::vector<Message> messages_;
    int navigated_ = -1;
    double nowMs_ = 1000.0;
};

TEST_F(CalibrationPageTest, WithoutAMicrophoneTheStartWarnsAndTheIntroductionStays) {
    // No demo input is fed, so the device name only reaches the description and no input is open.
    state_->settings().setValue("inputDevice", "Mikrofon (USB Audio Device)");
    // A second page is built after the setting so that its description picks up the device. Its
    // onMessage reuses the fixture's collector.
    CalibrationPage page(*state_);
    page.onMessage = page_->onMessage;
    EXPECT_TRUE(
        page.descriptionLabel().getText().endsWith("\n\nAktives Mikrofon: Mikrofon (USB Audio Device)"));
    EXPECT_TRUE(page.startButton().isVisible());
    EXPECT_FALSE(page.progressBar().isVisible());

    click(page.startButton());
    EXPECT_EQ(page.step(), CalibrationPage::kIdle);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].icon, juce::MessageBoxIconType::WarningIcon);
    EXPECT_EQ(messages_[0].title, "Kalibrierung");
    EXPECT_EQ(messages_[0].text,
              juce::String::fromUTF8("Bitte zuerst unter \"Mikrofon & Geräte\" ein Mikrofon auswählen."));
    EXPECT_FALSE(engine_->isCalibrationCapturing());
}

TEST_F(CalibrationPageTest, CancelDuringTheReadingDiscardsThePartialTakeAndAStartBeginsAnew) {
    startWithDemoVoice();
    EXPECT_TRUE(page_->cancelButton().isVisible());
    EXPECT_FALSE(page_->readingLabel().isVisible());
    ASSERT_TRUE(feedUntil(CalibrationPage::kNormal));
    EXPECT_TRUE(page_->readingLabel().isVisible());
    // Eight quarter seconds make two seconds of the reading step. The expected 2/18 matches two
    // seconds of an eighteen-second take.
    for (int i = 0; i < 8; ++i) engine_->feedDemoInput(0.25);
    page_->refresh();
    EXPECT_NEAR(page_->progress(), 2.0 / 18.0, 0.03);

    click(page_->cancelButton());
    EXPECT_EQ(page_->step(), CalibrationPage::kIdle);
    EXPECT_FALSE(engine_->isCalibrationCapturing());
    EXPECT_TRUE(page_->startButton().isVisible());
    EXPECT_FALSE(page_->cancelButton().isVisible());

    // A new start resets the capture progress to zero, so nothing of the cancelled take carries
    // over.
    click(page_->startButton());
    EXPECT_EQ(page_->step(), CalibrationPage::kSilence);
    EXPECT_EQ(engine_->calibrationCaptureProgress(), 0.0);
    // 2.5 s is half of the five-second take, hence 0.5.
    engine_->feedDemoInput(2.5);
    page_->refresh();
    EXPECT_NEAR(page_->progress(), 0.5, 0.03);  // of the five-second silence take
}

// The demo voice talks through the silence take too, so its analysis finds
// hardly any speech above the room: the failure view.
TEST_F(CalibrationPageTest, TheAnalysisRunsBusyOnItsOwnThreadAndItsResultIsShown) {
    startWithDemoVoice();
    ASSERT_TRUE(feedUntil(CalibrationPage::kAnalysing));
    // While analysing, the page reports -1 rather than a fraction, and the bar stays visible.
    EXPECT_EQ(page_->progress(), -1.0);
    EXPECT_TRUE(page_->progressBar().isVisible());
    EXPECT_FALSE(page_->cancelButton().isVisible());
    EXPECT_EQ(page_->step(), CalibrationPage::kAnalysing);  // the result comes through the message loop
    // The worker thread posts its result, so the message loop has to run before the page can leave
    // kAnalysing.
    vmp::test::runMessageLoopUntil([&] { return page_->step() == CalibrationPage::kResult; }, 60000);
    ASSERT_EQ(page_->step(), CalibrationPage::kResult);

    ASSERT_FALSE(page_->report().valid);
    EXPECT_EQ(page_->titleLabel().getText(), juce::String::fromUTF8("Kalibrierung nicht möglich"));
    EXPECT_EQ(
        page_->reportLabel().getText(),
        juce::String::fromUTF8("•  ") + juce::String::fromUTF8(page_->report().notes.at(0).c_str()) + "\n");
    EXPECT_FALSE(page_->progressBar().isVisible());
    // In the failure view, the audition, take-over and tweak controls are all hidden, and only
    // recalibrate remains.
    for (juce::Component* hidden : std::initializer_list<juce::Component*>{
             &page_->playBeforeButton(), &page_->applyButton(), &page_->tweakButton(0)})
        EXPECT_FALSE(hidden->isVisible());
    EXPECT_FALSE(page_->toneView().isVisible());
    EXPECT_TRUE(page_->recalibrateButton().isVisible());

    // Recalibrating skips the introduction and starts capturing the silence take at once.
    click(page_->recalibrateButton());
    EXPECT_EQ(page_->step(), CalibrationPage::kSilence);
    EXPECT_TRUE(engine_->isCalibrationCapturing());
}

TEST_F(CalibrationPageTest, TheDemonstrationResultShowsTheImprovementAndTheToneCurves) {
    showResult();
    const CalibrationReport& report = page_->report();
    EXPECT_TRUE(report.humDetected);  // the synthetic room hums at 50 Hz
    EXPECT_EQ(page_->titleLabel().getText(), "Ergebnis: Vorher / Nachher");
    const auto text = page_->reportLabel().getText();
    EXPECT_TRUE(text.startsWith(juce::String::fromUTF8("•  Grundrauschen ")));
    EXPECT_TRUE(text.contains(juce::String::fromUTF8("\nEingestellt:  Eingangspegel ")));
    EXPECT_TRUE(page_->toneView().hasCurves());
    EXPECT_TRUE(page_->applyButton().isVisible());
    ASSERT_GE(page_->improvementView().rows().size(), 2u);
    EXPECT_EQ(page_->improvementView().rows()[0].label, "Hintergrund in Sprechpausen");
    // Showing a result does not start playback by itself.
    EXPECT_FALSE(engine_->isPlaying());
}

TEST_F(CalibrationPageTest, AResultArrivingAfterCancelOrAfterThePageIsGoneIsDropped) {
    startWithDemoVoice();
    ASSERT_TRUE(feedUntil(CalibrationPage::kAnalysing));
    // Leaving kAnalysing before the result arrives must make the page ignore that result.
    page_->setStep(CalibrationPage::kIdle);
    waitForAnalyses();
    EXPECT_EQ(page_->step(), CalibrationPage::kIdle);
    EXPECT_FALSE(page_->report().valid);

    click(page_->startButton());
    ASSERT_TRUE(feedUntil(CalibrationPage::kAnalysing));
    // The page is destroyed while its analysis still runs.
    page_.reset();
    waitForAnalyses();  // the posted result finds no page and is dropped
    EXPECT_EQ(CalibrationPage::runningAnalyses(), 0);
}

TEST_F(CalibrationPageTest, AAndBPlayLoopedAndTheAlternationFlipsEveryThreeSeconds) {
    showResult();
    click(page_->playBeforeButton());
    EXPECT_TRUE(engine_->isPlaying());
    EXPECT_EQ(engine_->playbackSource(), PlaybackSource::Original);
    EXPECT_TRUE(page_->playBeforeButton().getToggleState());
    // The before and after buttons act as a pair: choosing one clears the toggle of the other and
    // switches the playback source.
    click(page_->playAfterButton());
    EXPECT_EQ(engine_->playbackSource(), PlaybackSource::Processed);
    EXPECT_FALSE(page_->playBeforeButton().getToggleState());
    EXPECT_TRUE(page_->playAfterButton().getToggleState());

    // Alternation starts from the original take, even though the processed take was playing.
    click(page_->alternateButton());
    EXPECT_TRUE(page_->isAlternating());
    EXPECT_EQ(engine_->playbackSource(), PlaybackSource::Original);
    // At 2900 ms no flip has happened yet. The flip comes once 3000 ms have passed, and the next
    // one after another 3000 ms.
    nowMs_ += 2900.0;
    page_->refresh();
    EXPECT_EQ(engine_->playbackSource(), PlaybackSource::Original);
    EXPECT_TRUE(page_->alternateButton().getToggleState());
    nowMs_ += 100.0;
    page_->refresh();
    EXPECT_EQ(engine_->playbackSource(), PlaybackSource::Processed);
    nowMs_ += 3000.0;
    page_->refresh();
    EXPECT_EQ(engine_->playbackSource(), PlaybackSource::Original);

    // Stop ends both playback and alternation, so later refreshes no longer switch the source.
    click(page_->stopButton());
    EXPECT_FALSE(engine_->isPlaying());
    EXPECT_FALSE(page_->isAlternating());
    nowMs_ += 6000.0;
    page_->refresh();
    EXPECT_EQ(engine_->playbackSource(), PlaybackSource::Original);
    EXPECT_FALSE(page_->alternateButton().getToggleState());
}

// The demonstration's gate mutes the pauses, so the first row reads "stumm"
// before and after; what follows the preview is the B take that keeps playing.
TEST_F(CalibrationPageTest, MoreBassTwiceLowersThePreviewHighPassAndKeepsBPlaying) {
    showResult();
    const auto rowsBefore = page_->improvementView().rows();
    const float highPass = page_->report().params.highPass.freq;
    click(page_->playAfterButton());
    // The position is moved away from the start so that a restart of playback from zero would be
    // visible below.
    engine_->setPlaybackPosition(0.4);
    click(page_->tweakButton(4));
    click(page_->tweakButton(4));
    // Two clicks together lower the preview by 30 Hz, with 50 Hz as the floor. For example, 100 Hz
    // becomes 70 Hz, while 75 Hz would give 45 and is held at 50.
    EXPECT_FLOAT_EQ(page_->previewParams().highPass.freq, std::max(highPass - 30.0f, 50.0f));
    // Tweaks change only previewParams; the report's own parameters stay as analysed.
    EXPECT_FLOAT_EQ(page_->report().params.highPass.freq, highPass);
    EXPECT_TRUE(engine_->isPlaying());
    EXPECT_EQ(engine_->playbackSource(), PlaybackSource::Processed);
    // From where it was, not from the start (a device that plays, as under Wine, moves it on).
    EXPECT_GE(engine_->playbackPosition(), 0.39);
    const auto rowsAfter = page_->improvementView().rows();
    ASSERT_EQ(rowsAfter.size(), rowsBefore.size());
    // For the first row only the before value is compared. Every other row must keep both values
    // after the preview is redone.
    EXPECT_EQ(rowsAfter[0].before, rowsBefore[0].before);
    for (std::size_t i = 1; i < rowsAfter.size(); ++i) {
        EXPECT_EQ(rowsAfter[i].before, rowsBefore[i].before);
        EXPECT_EQ(rowsAfter[i].after, rowsBefore[i].after);
    }
}

TEST_F(CalibrationPageTest, TakingTheResultOverKeepsTheMacrosAndSavesTheProfileAsAPreset) {
    state_->settings().setValue("inputDevice", "Mikrofon (USB Audio Device)");
    MacroValues macros = macroValues(state_->params());
    // A macro value is set before the result is shown, so the take-over can be checked to leave it
    // alone.
    macros[0] = 0.8f;
    state_->setMacros(macros);
    showResult();
    click(page_->tweakButton(2));
    const ChainParams preview = page_->previewParams();

    // Taking over sets the preset name, keeps the macros, takes the input gain from the report and
    // the rest, such as the compressor ratio, from the tweaked preview.
    click(page_->applyButton());
    EXPECT_EQ(state_->presetName(), "Kalibriert");
    EXPECT_EQ(macroValues(state_->params())[0], 0.8f);
    EXPECT_EQ(state_->params().input.gainDb, page_->report().gainDb);
    EXPECT_EQ(state_->params().comp.ratio, preview.comp.ratio);
    EXPECT_TRUE(page_->descriptionLabel().getText().endsWith(
        juce::String::fromUTF8("\n\nÜbernommen – die optimierten Einstellungen sind jetzt aktiv.")));

    // The saved preset is named after the device text before its bracket (see
    // CalibrationResultTest).
    click(page_->saveProfileButton());
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].title, "Profil gespeichert");
    EXPECT_EQ(messages_[0].icon, juce::MessageBoxIconType::InfoIcon);
    bool found = false;
    for (const auto& preset : state_->presetStore().listPresets())
        if (preset.name == "Kalibriert - Mikrofon") {
            found = true;
            EXPECT_TRUE(preset.description.startsWith("Automatisch kalibriert am "));
            EXPECT_EQ(preset.params.comp.ratio, preview.comp.ratio);
        }
    EXPECT_TRUE(found);

    click(page_->fineTuneButton());
    // The fine-tune button asks the host to navigate to page index 3.
    EXPECT_EQ(navigated_, 3);
}

}  // namespace
}  // namespace vmp::ui
