// The calibration page end to end on a real (throw-away) PulseAudio server: a
// spoken voice in a humming room is played into the simulated microphone
// while the page runs its three timed takes through its own buttons.
#include <gtest/gtest.h>

#include "chain/NoiseSuppressor.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/PulseAudioServer.h"
#include "tests/support/SpokenTakes.h"
#include "tests/ui/main/UiTestSupport.h"
#include "ui/pages/CalibrationPage.h"

namespace vmp::ui {
namespace {

const juce::String kPhones = juce::String::fromUTF8("Kopfhörer (USB)");
constexpr double kRoomDb = -62.0;

class CalibrationPageOnServer : public test::StateWithInterface {
  protected:
    static void SetUpTestSuite() {
        server_ = new vmp::test::PulseAudioServer();
        started_ = server_->start({{"mic_sim", "Mic Sim"}, {"phones", kPhones}});
        const auto folder = vmp::test::uniqueTemporaryPath("vmp-voice");
        folder.createDirectory();
        voice_ = new std::vector<float>(vmp::test::spokenVoice(folder));
        folder.deleteRecursively();
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
        delete voice_;
        voice_ = nullptr;
    }

    void SetUp() override {
        ASSERT_TRUE(started_);
        ASSERT_GT(voice_->size(), vmp::test::seconds(12.0))
            << "espeak-ng and sox are needed (scripts/setup.sh installs them)";
        StateWithInterface::SetUp();
    }

    // Starts playing these samples into the simulated microphone.
    std::unique_ptr<vmp::test::Subprocess> playIntoMicrophone(const std::vector<float>& samples,
                                                              const juce::String& name) const {
        const auto wav = folder_.getChildFile(name + ".wav");
        if (!vmp::test::writeMonoWav(wav, samples, vmp::test::kTakeRate)) return nullptr;
        return server_->startPlaying(wav, "mic_sim");
    }

    // Refreshes the page as the main component does until it reaches the step.
    static bool reachStep(CalibrationPage& page, int step, juce::uint32 timeoutMs) {
        vmp::test::runMessageLoopUntil(
            [&] {
                page.refresh();
                return page.step() == step;
            },
            timeoutMs);
        return page.step() == step;
    }

    static vmp::test::PulseAudioServer* server_;
    static bool started_;
    static std::vector<float>* voice_;
};

vmp::test::PulseAudioServer* CalibrationPageOnServer::server_ = nullptr;
bool CalibrationPageOnServer::started_ = false;
std::vector<float>* CalibrationPageOnServer::voice_ = nullptr;

TEST_F(CalibrationPageOnServer, SpokenTakesInAHummingRoomBecomeTheCalibratedSetting) {
    state_->setInputDevice("Monitor of Mic Sim");
    state_->setMonitorDevice(kPhones);
    vmp::test::runMessageLoopUntil([&] { return engine_->getStatus().inputOpen; });
    ASSERT_TRUE(engine_->getStatus().inputOpen);
    // The room runs under all three takes; the voice joins for the second and third.
    const auto room =
        playIntoMicrophone(vmp::test::roomNoise(vmp::test::seconds(60.0), kRoomDb, 1, true), "room");
    ASSERT_NE(room, nullptr);
    std::vector<float> loud(*voice_);
    for (float& s : loud) s *= 1.5f;
    juce::MessageManager::getInstance()->runDispatchLoopUntil(300);

    CalibrationPage page(*state_);
    page.setSize(1083, 803);
    click(page.startButton());
    ASSERT_EQ(page.step(), CalibrationPage::kSilence);
    ASSERT_TRUE(reachStep(page, CalibrationPage::kNormal, 8000));
    auto voice = playIntoMicrophone(*voice_, "normal");
    ASSERT_TRUE(reachStep(page, CalibrationPage::kLoud, 21000));
    voice->terminate();
    voice = playIntoMicrophone(loud, "loud");
    ASSERT_TRUE(reachStep(page, CalibrationPage::kAnalysing, 8000));
    EXPECT_TRUE(page.progressBar().isVisible());
    EXPECT_EQ(page.progress(), -1.0);  // busy while the analysis runs
    ASSERT_TRUE(reachStep(page, CalibrationPage::kResult, 60000));
    voice->terminate();

    const CalibrationReport& report = page.report();
    ASSERT_TRUE(report.valid) << page.reportLabel().getText();
    EXPECT_TRUE(report.humDetected);
    EXPECT_EQ(report.humFreq, 50.0f);
    EXPECT_TRUE(report.params.hum.enabled);
    EXPECT_NEAR(report.noiseFloorDb, vmp::test::roomNoiseLevelDb(kRoomDb, true), 1.0);
    EXPECT_TRUE(page.reportLabel().getText().contains("Brummen bei 50,0 Hz"));
    EXPECT_GE(page.improvementView().rows().size(), 2u);
    EXPECT_TRUE(page.toneView().hasCurves());
    EXPECT_TRUE(page.applyButton().isVisible());

    click(page.applyButton());
    EXPECT_EQ(state_->presetName(), "Kalibriert");
    EXPECT_FALSE(state_->isModified());
    EXPECT_TRUE(state_->params().hum.enabled);
    EXPECT_EQ(state_->noiseProfile(), report.noiseProfile);
    EXPECT_EQ(state_->noiseRate(), engine_->inputSampleRate());
    // The chain takes a profile only with one value per bin of its noise filter at the input's rate.
    NoiseSuppressor chainFilter;
    chainFilter.prepare(engine_->inputSampleRate());
    EXPECT_EQ(state_->noiseProfile().size(), static_cast<std::size_t>(chainFilter.bins()));
    // The microphone's profile carries the noise profile into the next start.
    EXPECT_TRUE(state_->settings().getValue(micProfileKey("Monitor of Mic Sim")).contains("noiseProfile"));
}

}  // namespace
}  // namespace vmp::ui
