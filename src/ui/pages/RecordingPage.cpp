/*
 * Implements the recording page as two cards: the recorder, which starts, pauses and stops
 * recording into the recordings folder and lists the processed takes there, and the comparison,
 * which shows and plays the selected pair and edits, re-renders and exports it. Selecting a list
 * row loads its pair into takes_, whose callbacks redraw the waveform and the mode buttons.
 * Re-rendering and export copy their inputs to a detached thread, hand the result back on the
 * message thread, and use busy_ and takesVersion_ to keep the controls and any late result in
 * step. refresh runs every frame and touches only the recording controls, the time label and the
 * playhead.
 */
#include "ui/pages/RecordingPage.h"

#include <algorithm>
#include <memory>
#include <thread>
#include <utility>

#include "engine/AudioEngine.h"
#include "i18n/Translation.h"
#include "platform/DesktopShell.h"
#include "studio/Export.h"
#include "ui/FileRequest.h"
#include "i18n/Utf8.h"
#include "ui/look/Palette.h"
#include "ui/pages/RecordingPageList.h"

namespace vmp::ui {
namespace {

constexpr int kMargin = 20;
constexpr int kCardGap = 16;
constexpr int kRecorderHeight = 458;
constexpr int kComparisonHeight = 528;
constexpr int kInner = 16;
constexpr int kContentTop = 78;
constexpr int kBottomGap = 12;
// With kRecorderHeight 458 and kBottomGap 12, the list gets 458 - 12 - 204 = 242 px, about seven
// rows of kRowHeight.
constexpr int kListTop = 204;
constexpr int kRowHeight = 32;
constexpr int kCommandHeight = 34;
// Milliseconds stopRecording waits before re-reading the folder.
constexpr int kStopDelayMs = 300;
constexpr int kTogglesWidth = 320;  // "Schleife" and "Lautheit angleichen"

const char* const kNoHeadphones =
    "Kein Kopfhörer-Ausgang gefunden. Wähle unter \"Mikrofon & Geräte\" deine Kopfhörer.";
const char* const kNoOutput =
    "Kein Ausgabegerät gefunden. Wähle unter \"Mikrofon & Geräte\" deine Kopfhörer.";
const char* const kLiveHint =
    "Live-Modus: Lass die Aufnahme in Schleife laufen und ändere links Presets, EQ, Kompressor, "
    "Rauschunterdrückung oder die smarten Regler – du hörst jede Änderung sofort an deiner eigenen Stimme.";
const char* const kLiveTooltip =
    "Spielt das Original ab und bearbeitet es dabei mit deinen aktuellen Einstellungen – jede Änderung an "
    "Reglern, EQ, Rauschunterdrückung usw. hörst du sofort.";


// Returns at once; the box appears later and nothing waits for it to close.
void showWarning(const juce::String& title, const juce::String& message) {
    juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::WarningIcon, title, message);
}

// A minimum horizontal scale of 1.0 keeps the label from squeezing its text to fit.
void styleLabel(juce::Label& label, juce::Colour colour) {
    label.setFont(uiFont(13.0f));
    label.setColour(juce::Label::textColourId, colour);
    label.setJustificationType(juce::Justification::topLeft);
    label.setMinimumHorizontalScale(1.0f);
}

// Runs work on a thread of its own and hands its result to done on the
// message thread, unless owner is gone by then. work runs on the worker and
// must own everything it reads, as it may outlive the owner.
template <typename Result, typename Work, typename Done>
void runOnWorker(juce::Component& owner, Work work, Done done) {
    // The thread is detached, so nothing joins it. work and done are moved in, and the page is
    // held only through a SafePointer.
    std::thread([owner = juce::Component::SafePointer<juce::Component>(&owner), work = std::move(work),
                 done = std::move(done)]() mutable {
        // Wrapping the result in a shared_ptr keeps the posted lambda copyable, whatever Result
        // is.
        auto result = std::make_shared<Result>(work());
        juce::MessageManager::callAsync([owner, result, done = std::move(done)]() mutable {
            // This check runs on the message thread. If the page was deleted meanwhile, done never
            // runs and the result is freed with the lambda.
            if (owner != nullptr) done(std::move(*result));
        });
    }).detach();
}

// The width the look and feel's fit gives the caption shown, which may be the
// translation: its own fit would measure the German source.
int fittedWidth(juce::TextButton& button, int height) {
    // The result is the caption's width plus one button height. A caption 100 px wide at height 34
    // gives 134, and layOutComparison adds 20 more.
    const auto font = button.getLookAndFeel().getTextButtonFont(button, height);
    return font.getStringWidth(vmp::translate(button.getButtonText())) + height;
}

// One control of a row: its width and the gap before it.
struct Slot {
    juce::Component* component;
    int width;
    int gapBefore = 0;
};

// Places the controls left to right; each gets at most what the row has left.
void placeInRow(juce::Rectangle<int>& row, std::initializer_list<Slot> slots) {
    // removeFromLeft never takes more than remains, so a slot wider than the rest gets only the
    // rest and later slots get zero width. The row is consumed, and the caller can place more
    // controls in what is left.
    for (const auto& slot : slots) {
        row.removeFromLeft(slot.gapBefore);
        slot.component->setBounds(row.removeFromLeft(slot.width));
    }
}

}  // namespace

RecordingPage::RecordingPage(AppState& state)
    : Page(state),
      takes_(state.engine()),
      recorder_("Aufnahme-Studio",
                "Speichert immer beide Versionen derselben Aufnahme: Original und bearbeitet (WAV, 24 Bit)."),
      model_(std::make_unique<ListModel>()),
      comparison_("Vorher-Nachher-Vergleich",
                  "Beide Spuren stammen aus derselben Aufnahme, sind sample-genau synchron und "
                  "lautheitsangeglichen.") {
    content().addAndMakeVisible(recorder_);
    content().addAndMakeVisible(comparison_);
    buildRecorder();
    buildComparison();
    // Fills the list at start without selecting a row, so no pair is loaded until a row gets
    // selected.
    refreshList();
}

RecordingPage::~RecordingPage() {
    // The list box must not keep a model that dies before it.
    list_.setModel(nullptr);
}

void RecordingPage::buildRecorder() {
    for (juce::Component* child :
         std::initializer_list<juce::Component*>{&start_, &pause_, &stopRecording_, &time_, &chooseFolder_,
                                                 &openFolder_, &folder_, &monitoring_, &list_})
        recorder_.addAndMakeVisible(child);
    start_.setColour(juce::TextButton::buttonColourId, palette().bad.darker(0.2f));
    start_.onClick = [this] { startRecording(); };
    pause_.setClickingTogglesState(true);
    // The engine gets the button's new toggle state after each click.
    pause_.onClick = [this] { state().engine().setRecordingPaused(pause_.getToggleState()); };
    stopRecording_.onClick = [this] { stopRecording(); };
    time_.setFont(uiFont(22.0f, true));
    time_.setColour(juce::Label::textColourId, palette().bad);
    chooseFolder_.onClick = [this] { chooseFolder(); };
    openFolder_.onClick = [this] { openFolder(); };
    styleLabel(folder_, palette().textDim);
    folder_.setJustificationType(juce::Justification::centredLeft);
    // Set without notification so that setMonitoring does not run and look for a device at
    // construction.
    monitoring_.setToggleState(state().engine().isMonitoring(), juce::dontSendNotification);
    monitoring_.onClick = [this] { setMonitoring(); };
    list_.setModel(model_.get());
    list_.setRowHeight(kRowHeight);
    list_.setColour(juce::ListBox::backgroundColourId, palette().field);
    list_.setColour(juce::ListBox::outlineColourId, palette().border);
    list_.setOutlineThickness(1);
    // This also fires for the selectRow(0) that stopRecording makes, so the newest pair loads by
    // itself.
    model_->onSelectionChanged = [this] { loadPair(); };
}

void RecordingPage::buildComparison() {
    for (juce::Component* child : std::initializer_list<juce::Component*>{
             &waveform_, &play_, &stopPlayback_, &playA_, &playB_, &playLive_, &loop_, &loudness_, &rerender_,
             &normalise_, &removeSilence_, &trim_, &export_, &saveLive_, &info_, &liveHint_})
        comparison_.addAndMakeVisible(child);
    waveform_.onSeek = [this](double fraction) { state().engine().setPlaybackPosition(fraction); };
    // showTakes also advances takesVersion_, which invalidates a re-render still running.
    takes_.onTakesChanged = [this] { showTakes(); };
    takes_.onModeChanged = [this] { showMode(); };

    play_.onClick = [this] { play(); };
    stopPlayback_.onClick = [this] { state().engine().stopPlayback(); };
    playA_.onClick = [this] { setMode(PlaybackSource::Original); };
    playB_.onClick = [this] { setMode(PlaybackSource::Processed); };
    // Only the live button starts playback itself, and only when nothing is playing. A and B just
    // switch the source.
    playLive_.onClick = [this] {
        setMode(PlaybackSource::Live);
        if (!state().engine().isPlaying()) play();
    };
    playLive_.setTooltip(utf8(kLiveTooltip));
    playLive_.setColour(juce::TextButton::buttonOnColourId, palette().good.darker(0.3f));
    // Both toggles start on. loop_ has no handler and is read only when play starts playback.
    // loudness_ passes its state to takes_ on each click.
    for (auto* toggle : {&loop_, &loudness_}) {
        toggle->setClickingTogglesState(true);
        toggle->setToggleState(true, juce::dontSendNotification);
    }
    loudness_.onClick = [this] { takes_.setLoudnessMatched(loudness_.getToggleState()); };

    rerender_.onClick = [this] { rerenderB(); };
    // The numbers 0, 1 and 2 must match applyEdit and editButton.
    normalise_.onClick = [this] { applyEdit(0); };
    removeSilence_.onClick = [this] { applyEdit(1); };
    trim_.onClick = [this] { applyEdit(2); };
    export_.onClick = [this] { exportProcessed(); };
    // The export runs only if the re-render's result was accepted. A result dropped for changed
    // takes skips `then`.
    saveLive_.onClick = [this] { rerenderB([this] { exportProcessed(); }); };

    styleLabel(info_, palette().textDim);
    styleLabel(liveHint_, palette().good);
    liveHint_.setText(utf8(kLiveHint), juce::dontSendNotification);
}

// Live, and any value the switch does not name, yields playLive_.
juce::TextButton& RecordingPage::modeButton(PlaybackSource mode) {
    switch (mode) {
        case PlaybackSource::Original:
            return playA_;
        case PlaybackSource::Processed:
            return playB_;
        case PlaybackSource::Live:
            break;
    }
    return playLive_;
}

juce::TextButton& RecordingPage::editButton(int kind) {
    // Any kind other than 0 or 1 yields trim_; for example, kind 5 gives the trim button.
    return kind == 0 ? normalise_ : kind == 1 ? removeSilence_ : trim_;
}

// ---- recording ----

void RecordingPage::startRecording() {
    const auto message = state().engine().startRecording(state().recordingsFolder());
    // An empty message means the recording started; otherwise the engine's text is shown.
    if (message.isNotEmpty()) showWarning("Aufnahme", message);
}

void RecordingPage::stopRecording() {
    state().engine().stopRecording();
    // The newest pair is loaded through the selection; the files are complete by now.
    juce::Timer::callAfterDelay(kStopDelayMs, [page = SafePointer<RecordingPage>(this)] {
        if (page == nullptr) return;
        page->refreshList();
        if (page->model_->getNumRows() > 0) page->list_.selectRow(0);
    });
}

void RecordingPage::chooseFolder() {
    const FileRequest request{utf8("Aufnahmeordner wählen"), state().recordingsFolder(), {}, false, true};
    requestFile(*this, request, [this](const juce::File& folder) {
        // An empty File is taken as a cancelled dialog, and the setting stays as it was.
        if (folder == juce::File()) return;
        state().settings().setValue("recordingsFolder", folder.getFullPathName());
        // refreshList reads the folder through state().recordingsFolder() again and relabels it.
        refreshList();
    });
}

void RecordingPage::openFolder() {
    const auto folder = state().recordingsFolder();
    // The folder is created first so that a new, empty one can still be revealed. If creating it
    // fails, the button does nothing.
    folder.createDirectory();
    if (!folder.exists()) return;
    const auto message = revealInFileManager(folder);
    if (message.isNotEmpty()) showWarning("Velmora Pro", message);
}

void RecordingPage::setMonitoring() {
    const bool on = monitoring_.getToggleState();
    // Switching off always goes through. Switching on needs a monitor device; without one the
    // toggle is reset silently, so the click handler does not run again.
    if (!on || state().ensureMonitorDevice()) {
        state().setMonitoring(on);
        return;
    }
    monitoring_.setToggleState(false, juce::dontSendNotification);
    showWarning(utf8("Mithören"), utf8(kNoHeadphones));
}

void RecordingPage::refreshList() {
    const auto folder = state().recordingsFolder();
    model_->fill(folder);
    // updateContent makes the list box ask the model for its row count again.
    list_.updateContent();
    list_.repaint();
    folder_.setText("Speicherort: " + folder.getFullPathName(), juce::dontSendNotification);
}

// ---- the pair ----

void RecordingPage::loadPair() {
    const int row = list_.getSelectedRow();
    const auto& files = model_->files();
    // getSelectedRow gives -1 when nothing is selected. The pair already loaded then stays.
    if (row < 0 || row >= files.size()) return;
    // takes_.load's message, empty or not, replaces the info text.
    showInfo(takes_.load(files[row]));
}

void RecordingPage::applyEdit(int kind) {
    // While a worker holds copies of the takes, edits are refused so that its result still fits
    // them.
    if (busy_) return;
    const auto message = kind == 0 ? takes_.normalise()
                         : kind == 1
                             ? takes_.removeSilence()
                             : takes_.trimToSelection(waveform_.selectionStart(), waveform_.selectionEnd());
    if (message.isNotEmpty()) showInfo(message);
}

// A long take costs seconds of chain time, so the render runs on a worker
// from copies; the result counts only for the takes it was computed from.
void RecordingPage::rerenderB(std::function<void()> then) {
    // Nothing happens without a take A, or while another job runs.
    if (busy_ || takes_.takeA().empty()) return;
    setBusy(true, "B wird neu berechnet ...");
    // The worker gets copies of the parameters, take A, its rate and the noise profile, so it
    // reads nothing of the page.
    const auto work = [params = state().params(), takeA = takes_.takeA(), rate = takes_.takeRate(),
                       noise = state().noiseProfile()] {
        return TakePair::renderB(params, takeA, rate, noise);
    };
    runOnWorker<std::vector<float>>(
        *this, work, [this, version = takesVersion_, then = std::move(then)](std::vector<float> takeB) {
            setBusy(false, {});
            if (version != takesVersion_) return;
            showInfo(takes_.takeRenderedB(std::move(takeB)));
            if (then) then();
        });
}

void RecordingPage::setMode(PlaybackSource mode) {
    takes_.setMode(mode);
}

void RecordingPage::play() {
    // Playback needs an output device. The loop state is read here at each start, so flipping it
    // during playback takes effect only on the next start.
    if (state().ensureMonitorDevice())
        state().engine().startPlayback(loop_.getToggleState());
    else
        showWarning("Wiedergabe", utf8(kNoOutput));
}

void RecordingPage::exportProcessed() {
    // With no take B there is nothing to export.
    if (busy_ || takes_.takeB().empty()) return;
    const FileRequest request{"Bearbeitete Version exportieren",
                              suggestedExportFile(state().recordingsFolder(), takes_.processedFile()),
                              "*.wav;*.flac;*.mp3", true};
    // writeExport ignores an empty File, which covers a cancelled dialog.
    requestFile(*this, request, [this](const juce::File& file) { writeExport(file); });
}

// Encoding minutes of audio takes seconds, so the file is written on a worker
// from a copy of take B.
void RecordingPage::writeExport(const juce::File& file) {
    // busy_ is checked again because the dialog answers later, and a re-render may have started
    // meanwhile.
    if (busy_ || file == juce::File()) return;
    setBusy(true, "Wird exportiert ...");
    // take B is copied so that later edits cannot reach the encoder.
    const auto work = [samples = takes_.takeB(), rate = takes_.takeRate(), file] {
        return vmp::writeExport(samples, rate, file);
    };
    runOnWorker<ExportResult>(*this, work, [this](ExportResult result) {
        setBusy(false, {});
        // On failure the info text is cleared and the message goes to a warning instead.
        showInfo(result.failed() ? juce::String() : result.message);
        if (result.failed()) showWarning(result.warningTitle, result.message);
    });
}

void RecordingPage::showTakes() {
    // Any change of the takes bumps the version, so results computed from the old takes get
    // dropped.
    ++takesVersion_;
    waveform_.setData(takes_.takeA(), takes_.takeB());
}

void RecordingPage::showMode() {
    const auto mode = takes_.mode();
    // Lane 0 is shown for Original, and lane 1 for both Processed and Live.
    waveform_.setActiveLane(mode == PlaybackSource::Original ? 0 : 1);
    // Exactly one mode button ends up on, without running its click handler.
    for (const auto source : {PlaybackSource::Original, PlaybackSource::Processed, PlaybackSource::Live})
        modeButton(source).setToggleState(mode == source, juce::dontSendNotification);
    liveHint_.setVisible(mode == PlaybackSource::Live);
}

void RecordingPage::showInfo(const juce::String& message) {
    info_.setText(message, juce::dontSendNotification);
}

// While a worker runs, nothing may change the takes it was given or start a
// second job.
void RecordingPage::setBusy(bool busy, const juce::String& message) {
    busy_ = busy;
    // Disabling the list also keeps the selection, and with it the loaded pair, from changing
    // during a job.
    for (juce::Component* control : std::initializer_list<juce::Component*>{
             &rerender_, &normalise_, &removeSilence_, &trim_, &export_, &saveLive_, &list_})
        control->setEnabled(!busy);
    // When the job ends, the info text is left for the result handler to set.
    if (busy) showInfo(message);
}

// ---- every frame ----

void RecordingPage::refresh() {
    auto& engine = state().engine();
    const bool recording = engine.isRecording();
    start_.setEnabled(!recording);
    pause_.setEnabled(recording);
    stopRecording_.setEnabled(recording);
    // Mirrors the engine so the button stays right when pause changes elsewhere.
    pause_.setToggleState(engine.isRecordingPaused(), juce::dontSendNotification);
    showRecordingTime();
    // The playhead moves only while playing and stays where it was when playback stops.
    if (engine.isPlaying()) waveform_.setPlayhead(engine.playbackPosition());
}

void RecordingPage::showRecordingTime() {
    auto& engine = state().engine();
    const bool recording = engine.isRecording();
    const bool paused = engine.isRecordingPaused();
    // -1 marks "not recording" and equals the initial shownSeconds_, so the label is not rewritten
    // at start.
    const int seconds = recording ? static_cast<int>(engine.recordedSeconds()) : -1;
    const int drops = engine.recordingDrops();
    // While recording, the text is rebuilt at most when the whole second, the pause state or the
    // drop count changes, not every frame.
    if (seconds == shownSeconds_ && paused == shownPaused_ && drops == shownDrops_) return;
    shownSeconds_ = seconds;
    shownPaused_ = paused;
    shownDrops_ = drops;
    if (!recording) {
        time_.setText({}, juce::dontSendNotification);
        return;
    }
    // 125 seconds gives "02:05". %02d sets only a minimum width, so 6000 seconds gives "100:00".
    juce::String text = juce::String(paused ? "PAUSE  " : "REC  ") +
                        juce::String::formatted("%02d:%02d", seconds / 60, seconds % 60);
    // Pieces the disk could not take in time are missing from both takes alike.
    if (drops > 0) text << "  " << vmp::translate(juce::String(drops) + " Aussetzer");
    time_.setText(text, juce::dontSendNotification);
    // Paused shows the warn colour and recording the bad colour, set on each text change.
    time_.setColour(juce::Label::textColourId, paused ? palette().warn : palette().bad);
}

// ---- layout ----

int RecordingPage::contentHeightFor(int width) {
    // The height does not depend on width. For a width of 1000 the cards are 960 wide, the
    // recorder spans y 20–478, the comparison spans y 494–1022, and the result is 1042.
    const int cardWidth = width - 2 * kMargin;
    recorder_.setBounds(kMargin, kMargin, cardWidth, kRecorderHeight);
    comparison_.setBounds(kMargin, recorder_.getBottom() + kCardGap, cardWidth, kComparisonHeight);
    layOutRecorder();
    layOutComparison();
    return comparison_.getBottom() + kMargin;
}

void RecordingPage::layOutRecorder() {
    // The inner width is clamped at 0 so a very narrow card cannot produce negative bounds.
    const int cw = std::max(recorder_.getWidth() - 2 * kInner, 0);
    juce::Rectangle<int> row(kInner, kContentTop, cw, 42);
    placeInRow(row, {{&start_, 190}, {&pause_, 110, 10}, {&stopRecording_, 110, 10}, {&time_, 220, 20}});
    row = {kInner, 130, cw, 30};
    // folder_ asks for the full width but gets the rest; for cw 928 that is 928 - 150 - 10 - 150 -
    // 14 = 604.
    placeInRow(row, {{&chooseFolder_, 150}, {&openFolder_, 150, 10}, {&folder_, cw, 14}});
    monitoring_.setBounds(kInner, 168, std::min(420, cw), 28);
    list_.setBounds(kInner, kListTop, cw, std::max(recorder_.getHeight() - kBottomGap - kListTop, 0));
}

void RecordingPage::layOutComparison() {
    const int cw = std::max(comparison_.getWidth() - 2 * kInner, 0);
    waveform_.setBounds(kInner, kContentTop, cw, 220);
    juce::Rectangle<int> row(kInner, 310, cw, 36);
    // This row uses 794 px in all; what is left stays in row for the toggles.
    placeInRow(row, {{&play_, 110},
                     {&stopPlayback_, 110, 8},
                     {&playA_, 140, 20},
                     {&playB_, 140, 8},
                     {&playLive_, 250, 8}});
    // The toggles stay on the playback row only when cw is at least 794 + 20 + 320 = 1134. For cw
    // 928 just 114 px remain, so they move down.
    row.removeFromLeft(20);

    juce::Rectangle<int> commands(kInner, 356, cw, kCommandHeight);
    placeInRow(commands, {{&rerender_, 330}});
    for (auto* button : {&normalise_, &removeSilence_, &trim_, &export_})
        placeInRow(commands, {{button, fittedWidth(*button, kCommandHeight) + 20, 8}});

    juce::Rectangle<int> lastRow(kInner, 398, cw, kCommandHeight);
    placeInRow(lastRow, {{&saveLive_, 240}});
    // This leaves cw - 260 beside the save button for the moved toggles.
    lastRow.removeFromLeft(20);
    // Cut short, the toggles would hide their captions: a narrower card gets
    // them beside "Live-Version speichern", where the row is free.
    if (row.getWidth() < kTogglesWidth) row = lastRow;
    // 120 + 200 equals kTogglesWidth, the width the check above requires.
    placeInRow(row, {{&loop_, 120}, {&loudness_, 200}});
    info_.setBounds(kInner, 438, cw, 28);
    liveHint_.setBounds(kInner, 466, cw, 40);
}

}  // namespace vmp::ui
