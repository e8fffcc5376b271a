/*
 * Runs the microphone calibration as a sequence of steps: idle, three timed captures (silence,
 * normal reading, loud speech), analysis on a worker thread, and a result with an A/B audition.
 * setStep is the one way to change step; it refreshes texts, visibility, the step's action and
 * layout, in that order. refresh() advances a capture once the engine stops capturing, and during
 * the result it drives the A/B alternation. The result keeps the analysed report plus a separate
 * preview copy of its params, which the tweak buttons change; each change re-renders the processed
 * audition offline and hands both buffers to the engine. Apply, save and fine-tune all commit the
 * report with the preview params.
 */
#include "ui/pages/CalibrationPage.h"

#include <algorithm>
#include <span>

#include "calibration/Measurements.h"
#include "chain/Decibels.h"
#include "chain/RenderOffline.h"
#include "chain/SampleRate.h"
#include "engine/AudioEngine.h"
#include "i18n/Translation.h"
#include "i18n/Utf8.h"
#include "ui/look/Palette.h"
#include "ui/pages/CalibrationDemonstration.h"
#include "ui/pages/CalibrationResult.h"

namespace vmp::ui {
namespace {

constexpr int kMargin = 28;
constexpr int kEqualiserPage = 3;
constexpr double kAlternateMs = 3000.0;
constexpr double kAuditionRoomSeconds = 3.0;
constexpr float kLoudnessMatchRangeDb = 30.0f;
constexpr int kSideBySideWidth = 860;
constexpr int kTweakHeight = 36;
constexpr int kTweakRowPitch = 46;
constexpr int kTweakGap = 10;

// Indexed by step, so the idle entry is unused and the silence, normal and loud steps record 5, 18
// and 5 seconds.
constexpr std::array<double, 4> kTakeSeconds{0.0, 5.0, 18.0, 5.0};

// The button at index i sends i as a CalibrationTweak, so this order must follow that enumeration.
constexpr std::array<const char*, 6> kTweakNames{"Natürlich lassen", "Wärmer machen",
                                                 "Kräftiger machen", "Klarer machen",
                                                 "Mehr Bass",        "Weniger Hintergrundgeräusche"};

struct StepText {
    const char* title;
    const char* description;
};

constexpr std::array<StepText, 5> kStepTexts{{
    {"Automatische Mikrofonkalibrierung",
     "In rund 30 Sekunden misst Velmora Pro dein Mikrofon und deinen Raum: Klangcharakter und Bandbreite des "
     "Mikrofons, Rauschen, Brummen, Klicks und deine Lautstärke. Daraus entsteht eine Einstellung nur für "
     "dein "
     "Mikrofon – der Equalizer wird auf einen Studio-Zielklang eingemessen und das Ergebnis direkt "
     "nachgemessen.\n\nAblauf:  1) 5 Sekunden still sein  ·  2) einen kurzen Text normal vorlesen  ·  3) 5 "
     "Sekunden lauter sprechen.\nSprich so, wie du es auch in Discord oder im Stream tust, im gewohnten "
     "Abstand "
     "zum Mikrofon.\n\nAktives Mikrofon: "},
    {"Schritt 1 von 3: Bitte still sein",
     "Bleib 5 Sekunden ruhig und lass den Raum so, wie er normalerweise ist (PC, Lüfter, Fenster). Gemessen "
     "werden Grundrauschen, Lüftergeräusche, Brummen und Störfrequenzen."},
    {"Schritt 2 von 3: Normal vorlesen",
     "Lies diesen Text in normaler Lautstärke vor (ca. 18 Sekunden). Wenn du fertig bist, bevor die Zeit um "
     "ist, "
     "lies einfach von vorne weiter."},
    {"Schritt 3 von 3: Lauter sprechen",
     "Sprich jetzt 5 Sekunden so laut, wie du es in aufgeregten Momenten tust (Lachen, Rufen im Spiel). So "
     "wird "
     "geprüft, ob der Eingang übersteuert."},
    {"Analysiere ...",
     "Klangbalance, Bandbreite, Rauschen, Dynamik, Resonanzen und Zischlaute werden ausgewertet – danach "
     "wird das "
     "Ergebnis einmal komplett durchgerechnet und nachjustiert."},
}};

constexpr const char* kReadingText =
    "„Der kleine Hund lief schnell über die sonnige Wiese. Sechs Schwäne schwammen ruhig auf dem See, "
    "während im "
    "Hintergrund leise Musik spielte. Ich teste heute mein Mikrofon, damit meine Stimme in Discord, OBS und "
    "jedem "
    "Stream klar, warm und professionell klingt. Zischlaute wie Sauerstoff, Schatz und Strategie helfen "
    "dabei, "
    "die perfekte Einstellung zu finden.“";
constexpr const char* kShoutText = "„Jaaa, wir haben gewonnen! Das war richtig stark – noch eine Runde!“";

constexpr const char* kResultDescription =
    "Hör dir den Unterschied an: Die Aufnahme beginnt mit 3 Sekunden deines Raumgeräuschs, danach folgt "
    "deine "
    "Stimme. A und B sind gleich laut, damit du nur den Klang vergleichst. „A/B im Wechsel“ springt alle 3 "
    "Sekunden um.";
constexpr const char* kAppliedNote = "\n\nÜbernommen – die optimierten Einstellungen sind jetzt aktiv.";


void styleLabel(juce::Label& label, float height, bool bold, juce::Colour colour) {
    label.setFont(uiFont(height, bold));
    label.setColour(juce::Label::textColourId, colour);
    label.setJustificationType(juce::Justification::topLeft);
    label.setMinimumHorizontalScale(1.0f);
}

// Clamping the start turns an offset past the end into an empty span instead of an invalid
// subspan.
std::span<const float> from(const std::vector<float>& samples, std::size_t start) {
    return std::span<const float>(samples).subspan(std::min(start, samples.size()));
}

}  // namespace

// Counts analysis threads in flight across all pages: raised before each launch and lowered once
// the thread has posted its result, or at once when the launch fails.
std::atomic<int> CalibrationPage::runningAnalyses_{0};

CalibrationPage::CalibrationPage(AppState& state)
    : Page(state), clock_([] { return juce::Time::getMillisecondCounterHiRes(); }) {
    // The default shows an asynchronous alert; the member can be reassigned to route messages
    // elsewhere.
    onMessage = [](juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text) {
        juce::AlertWindow::showMessageBoxAsync(icon, title, text);
    };
    buildControls();
    setStep(kIdle);
}

void CalibrationPage::buildControls() {
    const auto& colours = palette();
    styleLabel(title_, 22.0f, true, colours.text);
    styleLabel(description_, 14.0f, false, colours.textDim);
    styleLabel(reading_, 17.0f, false, colours.text);
    reading_.setColour(juce::Label::backgroundColourId, colours.field);
    reading_.setColour(juce::Label::outlineColourId, colours.border);
    reading_.setBorderSize({12, 16, 12, 16});
    styleLabel(reportText_, 13.5f, false, colours.text);
    for (std::size_t i = 0; i < tweaks_.size(); ++i) {
        tweaks_[i] = std::make_unique<juce::TextButton>(utf8(kTweakNames[i]));
        tweaks_[i]->onClick = [this, i] { tweak(static_cast<int>(i)); };
    }
    content().addAndMakeVisible(title_);
    content().addAndMakeVisible(description_);
    for (juce::Component* child : std::initializer_list<juce::Component*>{
             &reading_, &reportText_, &meter_, &progressBar_, &start_, &cancel_, &playBefore_, &playAfter_,
             &alternate_, &stop_, &improvement_, &tone_, &apply_, &saveProfile_, &fineTune_, &recalibrate_})
        content().addChildComponent(child);
    for (auto& button : tweaks_) content().addChildComponent(*button);
    for (auto* button : {&start_, &apply_})
        button->setColour(juce::TextButton::buttonColourId, colours.accent);
    start_.onClick = [this] { start(); };
    cancel_.onClick = [this] { cancel(); };
    playBefore_.onClick = [this] { play(PlaybackSource::Original); };
    playAfter_.onClick = [this] { play(PlaybackSource::Processed); };
    alternate_.onClick = [this] { toggleAlternating(); };
    stop_.onClick = [this] { stopAudition(); };
    apply_.onClick = [this] { apply(); };
    saveProfile_.onClick = [this] { saveProfile(); };
    fineTune_.onClick = [this] { fineTune(); };
    // Recalibrating stops the audition and goes straight to the silence capture, without start()'s
    // check for an open input.
    recalibrate_.onClick = [this] {
        stopAudition();
        setStep(kSilence);
    };
}

void CalibrationPage::setStep(int step) {
    // Leaving the result stops the A/B alternation, so refresh() no longer switches sources.
    if (step_ == kResult && step != kResult) alternating_ = false;
    step_ = step;
    showStepTexts();
    showStepControls();
    // The step's action runs after visibility is set, and layout runs last so it sees the final
    // visibility.
    startStepAction();
    resized();
}

void CalibrationPage::showStepTexts() {
    // Steps past analysing have no entry in kStepTexts, so indexing stops here.
    if (step_ > kAnalysing) return;  // the result's texts come from showResult
    const StepText& text = kStepTexts[static_cast<std::size_t>(step_)];
    title_.setText(utf8(text.title), juce::dontSendNotification);
    juce::String description = utf8(text.description);
    // The idle text ends with the label for the active microphone, so the device name is appended
    // to it.
    if (step_ == kIdle) description += state().inputDevice();
    description_.setText(description, juce::dontSendNotification);
    // Set on every step but visible only during the normal and loud captures.
    reading_.setText(utf8(step_ == kLoud ? kShoutText : kReadingText), juce::dontSendNotification);
}

void CalibrationPage::showStepControls() {
    const bool capturing = step_ >= kSilence && step_ <= kLoud;
    start_.setVisible(step_ == kIdle);
    cancel_.setVisible(capturing);
    progressBar_.setVisible(step_ >= kSilence && step_ <= kAnalysing);
    reading_.setVisible(step_ == kNormal || step_ == kLoud);
    // The level meter stays on in idle so the user can check the input before starting.
    meter_.setVisible(step_ <= kLoud);
    const bool result = step_ == kResult;
    for (juce::Component* c : std::initializer_list<juce::Component*>{
             &reportText_, &playBefore_, &playAfter_, &alternate_, &stop_, &improvement_, &tone_, &apply_,
             &saveProfile_, &fineTune_, &recalibrate_})
        c->setVisible(result);
    for (auto& button : tweaks_) button->setVisible(result);
}

void CalibrationPage::startStepAction() {
    if (step_ >= kSilence && step_ <= kLoud) {
        progress_ = 0.0;
        // Each capture step starts a new engine capture of that step's length; refresh() detects
        // its end.
        state().engine().startCalibrationCapture(kTakeSeconds[static_cast<std::size_t>(step_)]);
    } else if (step_ == kAnalysing) {
        progress_ = -1.0;
        startAnalysis();
    }
}

void CalibrationPage::start() {
    auto& engine = state().engine();
    // Without an open input no capture can run, so the user is sent to choose a microphone first.
    if (!engine.isInputOpen()) {
        onMessage(juce::MessageBoxIconType::WarningIcon, "Kalibrierung",
                  utf8("Bitte zuerst unter \"Mikrofon & Geräte\" ein Mikrofon auswählen."));
        return;
    }
    // Playback is stopped before recording begins.
    engine.stopPlayback();
    setStep(kSilence);
}

CalibrationPage::~CalibrationPage() {
    // A page destroyed mid-capture still takes the capture from the engine, as cancel does.
    if (step_ >= kSilence && step_ <= kLoud) state().engine().takeCalibrationCapture();
}

void CalibrationPage::cancel() {
    auto& engine = state().engine();
    engine.takeCalibrationCapture();
    engine.stopPlayback();
    setStep(kIdle);
}

void CalibrationPage::finishTake() {
    // Silence, normal and loud fill slots 0, 1 and 2; the step after loud is the analysis, which
    // setStep starts.
    takes_[static_cast<std::size_t>(step_ - kSilence)] = state().engine().takeCalibrationCapture();
    setStep(step_ + 1);
}

// The analysis takes seconds: it runs on a thread of its own with copies of
// everything it reads, and its result comes back through the message queue.
// A page that is gone by then, or has moved on, drops it.
void CalibrationPage::startAnalysis() {
    // Each analysis gets a new run number; a result whose number no longer matches, for example
    // after recalibrating while an older thread is still busy, is dropped.
    const int run = ++analysisRun_;
    rate_ = rateOrDefault(state().engine().inputSampleRate());
    juce::Component::SafePointer<CalibrationPage> page(this);
    ++runningAnalyses_;
    const bool launched =
        juce::Thread::launch([takes = takes_, rate = rate_, params = state().params(), page, run] {
            CalibrationReport report = analyzeCalibration(takes[0], takes[1], takes[2], rate, params);
            juce::MessageManager::callAsync([page, run, report = std::move(report)]() mutable {
                if (auto* owner = page.getComponent()) owner->analysisFinished(run, std::move(report));
            });
            // The count drops only after the result has been posted.
            --runningAnalyses_;
        });
    if (!launched) --runningAnalyses_;
}

void CalibrationPage::analysisFinished(int run, CalibrationReport report) {
    // Results arriving after the page left the analysis step, or from an older run, are ignored.
    if (step_ != kAnalysing || run != analysisRun_) return;
    report_ = std::move(report);
    showResult();
}

// Runs the analysis synchronously on the demonstration takes; raising the run number makes any
// background result still in flight be ignored.
bool CalibrationPage::showDemonstrationResult() {
    CalibrationTakes takes = demonstrationTakes();
    takes_ = {std::move(takes.silence), std::move(takes.normal), std::move(takes.loud)};
    rate_ = kDemonstrationRate;
    ++analysisRun_;
    report_ = analyzeCalibration(takes_[0], takes_[1], takes_[2], rate_, state().params());
    showResult();
    return true;
}

void CalibrationPage::showResult() {
    // setStep makes every result control visible first; an invalid report then hides all but the
    // report text and the recalibrate button.
    setStep(kResult);
    const bool valid = report_.valid;
    reportText_.setText(calibrationReportText(report_), juce::dontSendNotification);
    for (juce::Component* c :
         std::initializer_list<juce::Component*>{&playBefore_, &playAfter_, &alternate_, &stop_,
                                                 &improvement_, &tone_, &apply_, &saveProfile_, &fineTune_})
        c->setVisible(valid);
    for (auto& button : tweaks_) button->setVisible(valid);
    title_.setText(valid ? "Ergebnis: Vorher / Nachher" : utf8("Kalibrierung nicht möglich"),
                   juce::dontSendNotification);
    description_.setText(
        valid ? utf8(kResultDescription) : utf8("Bitte prüfe das Mikrofon und versuche es erneut."),
        juce::dontSendNotification);
    if (valid) {
        buildAudition();
        // Each new result resets the preview to the analysed params, discarding earlier tweaks.
        preview_ = report_.params;
        updatePreview();
        state().engine().setPlaybackPosition(0.0);
    }
    resized();
}

void CalibrationPage::buildAudition() {
    const std::vector<float>& room = takes_[0];
    // At most the last 3 s of the silence take lead into the speech: at 48 kHz that is 144000
    // samples from the end of the 240000-sample take.
    const auto roomLength = std::min(static_cast<std::size_t>(kAuditionRoomSeconds * rate_), room.size());
    audition_.assign(room.end() - static_cast<std::ptrdiff_t>(roomLength), room.end());
    audition_.insert(audition_.end(), takes_[1].begin(), takes_[1].end());
    speechStart_ = roomLength;
}

// Rendered on the message thread: a few seconds of audio take a fraction of a second.
void CalibrationPage::updatePreview() {
    // If no audition exists, the normal take alone is used, with speech starting at sample 0.
    if (audition_.empty()) {
        audition_ = takes_[1];
        speechStart_ = 0;
    }
    auto& engine = state().engine();
    // The macro values of the current app params are applied on top of the preview before
    // rendering.
    const ChainParams effective = applyMacros(preview_, macroValues(state().params()));
    std::vector<float> processed = renderOffline(effective, audition_, rate_, report_.noiseProfile);
    // The levels are compared over the speech part only, so the room lead-in doesn't skew the
    // match.
    const float difference = rmsDb(from(processed, speechStart_)) - rmsDb(from(audition_, speechStart_));
    // The clamped difference becomes the first playback gain while the second stays at unity:
    // processed speech 6 dB louder gives about 2.0 against 1.0, and a 40 dB difference is limited
    // to 30 dB.
    engine.setPlaybackGains(dbToGain(std::clamp(difference, -kLoudnessMatchRangeDb, kLoudnessMatchRangeDb)),
                            1.0f);
    improvement_.setRows(comparisonRows(report_, audition_, processed, speechStart_, rate_));
    tone_.setData(toneDataOf(report_));
    // Position and playing state are read before the buffers are replaced, so a playing audition
    // resumes where it was.
    const bool wasPlaying = engine.isPlaying();
    const double position = engine.playbackPosition();
    engine.setPlaybackBuffers(audition_, std::move(processed), rate_);
    if (wasPlaying) {
        engine.setPlaybackPosition(position);
        engine.startPlayback(true);
    }
}

void CalibrationPage::play(PlaybackSource source) {
    // Choosing one side by hand ends the alternation.
    alternating_ = false;
    auto& engine = state().engine();
    engine.setPlaybackSource(source);
    engine.startPlayback(true);
    showPlayingState();
}

void CalibrationPage::toggleAlternating() {
    alternating_ = !alternating_;
    if (alternating_) {
        auto& engine = state().engine();
        engine.setPlaybackSource(PlaybackSource::Original);
        engine.setPlaybackPosition(0.0);
        engine.startPlayback(true);
        // Timing starts now, so the first switch to the processed side comes 3 s later.
        switchTimeMs_ = clock_();
    }
    showPlayingState();
}

void CalibrationPage::stopAudition() {
    alternating_ = false;
    state().engine().stopPlayback();
    showPlayingState();
}

void CalibrationPage::alternate() {
    auto& engine = state().engine();
    if (!alternating_ || !engine.isPlaying()) return;
    const double now = clock_();
    // Called from refresh(), so a switch happens at the first refresh at least 3000 ms after the
    // last one.
    if (now - switchTimeMs_ < kAlternateMs) return;
    engine.setPlaybackSource(engine.playbackSource() == PlaybackSource::Original ? PlaybackSource::Processed
                                                                                 : PlaybackSource::Original);
    switchTimeMs_ = now;
}

void CalibrationPage::showPlayingState() {
    const auto& engine = state().engine();
    const bool playing = engine.isPlaying();
    const auto source = engine.playbackSource();
    playBefore_.setToggleState(playing && source == PlaybackSource::Original, juce::dontSendNotification);
    playAfter_.setToggleState(playing && source == PlaybackSource::Processed, juce::dontSendNotification);
    alternate_.setToggleState(playing && alternating_, juce::dontSendNotification);
}

void CalibrationPage::refresh() {
    auto& engine = state().engine();
    auto& meters = engine.meters();
    meter_.setLevels(gainToDb(meters.inputRms.load()), gainToDb(meters.takeInputPeak()));
    if (step_ >= kSilence && step_ <= kLoud) {
        progress_ = engine.calibrationCaptureProgress();
        // The end of a capture is seen only here, when the engine no longer reports capturing;
        // finishTake then collects the take and moves on.
        if (!engine.isCalibrationCapturing()) finishTake();
    } else if (step_ == kResult) {
        alternate();
        showPlayingState();
    }
}

void CalibrationPage::tweak(int index) {
    // The tweak changes preview_ itself, so clicks build on earlier tweaks until a new result
    // resets the preview.
    applyCalibrationTweak(preview_, static_cast<CalibrationTweak>(index));
    updatePreview();
}

// The report as the user shaped it with the quick adjustments.
CalibrationReport CalibrationPage::acceptedReport() const {
    CalibrationReport accepted = report_;
    accepted.params = preview_;
    return accepted;
}

void CalibrationPage::apply() {
    state().applyCalibration(acceptedReport());
    const juce::String note = utf8(kAppliedNote);
    // Repeated applies add the note only once.
    if (!description_.getText().endsWith(note))
        description_.setText(description_.getText() + note, juce::dontSendNotification);
}

void CalibrationPage::saveProfile() {
    // The calibration is committed before saving, so the saved preset uses the accepted settings.
    state().applyCalibration(acceptedReport());
    const juce::Result saved =
        state().saveUserPreset(calibratedPresetName(state().inputDevice()),
                               calibratedPresetDescription(juce::Time::getCurrentTime()));
    onMessage(saved.wasOk() ? juce::MessageBoxIconType::InfoIcon : juce::MessageBoxIconType::WarningIcon,
              "Profil gespeichert",
              saved.wasOk()
                  ? utf8("Das Profil wurde als Preset gespeichert und ist für dieses Mikrofon aktiv.")
                  : saved.getErrorMessage());
}

void CalibrationPage::fineTune() {
    state().applyCalibration(acceptedReport());
    // Navigation happens only if a handler is set.
    if (onNavigate) onNavigate(kEqualiserPage);
}

int CalibrationPage::contentHeightFor(int width) {
    const int w = width;
    title_.setBounds(kMargin, 24, w - 2 * kMargin, 34);
    // Four lines fit below the title: the result's description and its "applied" note.
    description_.setBounds(kMargin, 68, w - 136, step_ == kIdle ? 170 : 68);
    meter_.setBounds(w - 78, 68, 50, 160);
    // The idle description is taller, so content starts lower: 68 + 170 + 10 = 248, against 68 +
    // 68 + 2 = 138 in the other steps.
    int y = step_ == kIdle ? 248 : 138;
    if (reading_.isVisible()) {
        reading_.setBounds(kMargin, y, w - 136, 150);
        y = step_ == kIdle ? 414 : 304;
    }
    if (progressBar_.isVisible()) {
        progressBar_.setBounds(kMargin, y, w - 136, 26);
        y += 42;
    }
    // Start and Cancel share one place because they are never visible in the same step.
    start_.setBounds(kMargin, y, 240, 42);
    cancel_.setBounds(kMargin, y, 160, 36);
    if (step_ != kResult) return y + 42 + kMargin;
    return layoutResult(w, y);
}

int CalibrationPage::layoutResult(int w, int y) {
    if (!report_.valid) {
        // Only the note and the way back: both stay where the eye is.
        reportText_.setBounds(kMargin, y, w - 2 * kMargin, 60);
        recalibrate_.setBounds(kMargin, y + 70, 180, 40);
        return y + 110 + kMargin;
    }
    playBefore_.setBounds(kMargin, y, 150, 40);
    // The fixed x positions continue the row at 10 px gaps: 28 + 150 + 10 = 188.
    playAfter_.setBounds(188, y, 150, 40);
    alternate_.setBounds(348, y, 170, 40);
    stop_.setBounds(528, y, 100, 40);
    // The views start 14 px below the 40 px buttons.
    y = layoutViews(w, y + 54);
    reportText_.setBounds(kMargin, y, w - 2 * kMargin, 200);
    // The report text's 200 px plus 14 px lead to the tweaks; 56 below the last row's top leaves
    // 20 px under its 36 px buttons.
    y = layoutTweaks(w, y + 214) + 56;
    apply_.setBounds(kMargin, y, 160, 40);
    saveProfile_.setBounds(198, y, 180, 40);
    fineTune_.setBounds(388, y, 220, 40);
    recalibrate_.setBounds(618, y, 180, 40);
    return y + 40 + kMargin;
}

// Side by side on a wide page, else one above the other; returns the y below them.
int CalibrationPage::layoutViews(int w, int y) {
    // Side by side needs a content width of at least 860: a page 1000 wide gives views of (1000 −
    // 72) / 2 = 464, the second at x 508, 16 px after the first.
    const bool sideBySide = w - 2 * kMargin >= kSideBySideWidth;
    const int viewWidth = sideBySide ? (w - 72) / 2 : w - 2 * kMargin;
    const int rows = static_cast<int>(improvement_.rows().size());
    // The views grow with the comparison rows but are never shorter than 220.
    const int viewHeight = std::max(220, ImprovementView::kRowPitch * rows + 26);
    improvement_.setBounds(kMargin, y, viewWidth, viewHeight);
    tone_.setBounds(sideBySide ? viewWidth + 44 : kMargin, sideBySide ? y : y + viewHeight + 12, viewWidth,
                    viewHeight);
    return tone_.getBottom() + 14;
}

// Returns the top of the last row.
int CalibrationPage::layoutTweaks(int w, int y) {
    int x = kMargin;
    for (auto& button : tweaks_) {
        const auto font = getLookAndFeel().getTextButtonFont(*button, kTweakHeight);
        // Widths use the translated caption plus 24 px padding, so they follow the current
        // language.
        const int width = font.getStringWidth(vmp::translate(button->getButtonText())) + 24;
        // A button wraps to a new row only if it is not first in its row; a single button wider
        // than the row still keeps a row of its own.
        if (x > kMargin && x + width > w - kMargin) {
            x = kMargin;
            y += kTweakRowPitch;
        }
        button->setBounds(x, y, width, kTweakHeight);
        x += width + kTweakGap;
    }
    return y;
}

}  // namespace vmp::ui
