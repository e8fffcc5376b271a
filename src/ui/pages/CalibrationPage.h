#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "calibration/CalibrationReport.h"
#include "engine/PlaybackSource.h"
#include "ui/Page.h"
#include "ui/controls/LevelMeter.h"
#include "ui/views/ImprovementView.h"
#include "ui/views/ToneBalanceView.h"

namespace vmp::ui {

// The auto-calibration wizard: three timed takes through the engine's capture
// tap, the analysis on a short-lived thread of its own, and the result with an
// A/B audition, quick adjustments and take-over. Message thread only, unless a
// comment says otherwise.
class CalibrationPage : public Page {
  public:
    enum Step { kIdle = 0, kSilence, kNormal, kLoud, kAnalysing, kResult };
    // Milliseconds on a steady clock.
    using Clock = std::function<double()>;
    using MessageBox = std::function<void(juce::MessageBoxIconType icon, const juce::String& title,
                                          const juce::String& text)>;

    explicit CalibrationPage(AppState& state);
    // A take still running when the page goes (an interface rebuild) is stopped.
    ~CalibrationPage() override;

    // Message thread, every frame: the level meter, the running take, the A/B alternation.
    void refresh() override;
    int contentHeightFor(int width) override;
    bool showDemonstrationResult() override;

    void setStep(int step);
    void showResult();
    // Renders the audition buffer with the preview settings and refreshes playback, rows and curves.
    void updatePreview();

    // Any thread: analyses whose thread has not ended yet (for tests and shut-down).
    static int runningAnalyses() { return runningAnalyses_.load(); }

    int step() const { return step_; }
    double progress() const { return progress_; }
    const CalibrationReport& report() const { return report_; }
    const ChainParams& previewParams() const { return preview_; }
    bool isAlternating() const { return alternating_; }
    // The alternation's time source; the framework's millisecond counter by default.
    void setClock(Clock clock) { clock_ = std::move(clock); }
    // Shows warning and information boxes; the framework's asynchronous box by default.
    MessageBox onMessage;

    juce::TextButton& startButton() { return start_; }
    juce::TextButton& cancelButton() { return cancel_; }
    juce::TextButton& playBeforeButton() { return playBefore_; }
    juce::TextButton& playAfterButton() { return playAfter_; }
    juce::TextButton& alternateButton() { return alternate_; }
    juce::TextButton& stopButton() { return stop_; }
    juce::TextButton& applyButton() { return apply_; }
    juce::TextButton& saveProfileButton() { return saveProfile_; }
    juce::TextButton& fineTuneButton() { return fineTune_; }
    juce::TextButton& recalibrateButton() { return recalibrate_; }
    juce::TextButton& tweakButton(int index) { return *tweaks_[static_cast<std::size_t>(index)]; }
    const juce::Label& titleLabel() const { return title_; }
    const juce::Label& descriptionLabel() const { return description_; }
    const juce::Label& reportLabel() const { return reportText_; }
    const juce::Label& readingLabel() const { return reading_; }
    const juce::ProgressBar& progressBar() const { return progressBar_; }
    const ImprovementView& improvementView() const { return improvement_; }
    const ToneBalanceView& toneView() const { return tone_; }

  private:
    void buildControls();
    void showStepTexts();
    void showStepControls();
    void startStepAction();
    void start();
    void cancel();
    void finishTake();
    void startAnalysis();
    void analysisFinished(int run, CalibrationReport report);
    void buildAudition();
    void play(PlaybackSource source);
    void toggleAlternating();
    void stopAudition();
    void alternate();
    void showPlayingState();
    void tweak(int index);
    CalibrationReport acceptedReport() const;
    void apply();
    void saveProfile();
    void fineTune();
    int layoutResult(int width, int y);
    int layoutViews(int width, int y);
    int layoutTweaks(int width, int y);

    static std::atomic<int> runningAnalyses_;

    int step_ = kIdle;
    std::array<std::vector<float>, 3> takes_;
    double rate_ = 48000.0;
    CalibrationReport report_;
    ChainParams preview_;
    std::vector<float> audition_;
    std::size_t speechStart_ = 0;
    bool alternating_ = false;
    double switchTimeMs_ = 0.0;
    // Tells a finished analysis whether it is still the one the page waits for.
    int analysisRun_ = 0;
    Clock clock_;
    // Read by the progress bar's own timer; -1 shows it busy.
    double progress_ = 0.0;

    juce::Label title_, description_, reading_, reportText_;
    LevelMeter meter_{"Pegel"};
    juce::ProgressBar progressBar_{progress_};
    juce::TextButton start_{"Kalibrierung starten"};
    juce::TextButton cancel_{"Abbrechen"};
    juce::TextButton playBefore_{"A: Vorher"};
    juce::TextButton playAfter_{"B: Nachher"};
    juce::TextButton alternate_{"A/B im Wechsel"};
    juce::TextButton stop_{"Stopp"};
    ImprovementView improvement_;
    ToneBalanceView tone_;
    std::array<std::unique_ptr<juce::TextButton>, 6> tweaks_;
    juce::TextButton apply_{juce::String::fromUTF8("Übernehmen")};
    juce::TextButton saveProfile_{"Profil speichern"};
    juce::TextButton fineTune_{juce::String::fromUTF8("Feinabstimmung öffnen")};
    juce::TextButton recalibrate_{"Neu kalibrieren"};
};

}  // namespace vmp::ui
