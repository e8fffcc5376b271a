#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

#include "engine/PlaybackSource.h"
#include "studio/TakePair.h"
#include "ui/Page.h"
#include "ui/controls/Section.h"
#include "ui/views/WaveformView.h"

namespace vmp::ui {

// Records A/B pairs into the recordings folder and lists them; shows the
// loaded pair as a waveform, plays it as A, B or B live, edits both takes in
// step, re-processes B and exports it. Re-processing and export run on a
// short-lived worker while the conflicting controls are disabled. Message
// thread only.
class RecordingPage : public Page {
  public:
    class ListModel;

    explicit RecordingPage(AppState& state);
    ~RecordingPage() override;

    // Message thread, every frame.
    void refresh() override;
    int contentHeightFor(int width) override;

    // Lists the processed takes of the recordings folder, newest first.
    void refreshList();
    // Loads the selected row's pair.
    void loadPair();
    // 0 normalise, 1 remove silence, 2 trim to the waveform's selection.
    void applyEdit(int kind);
    // Computes B anew from A with the current settings on a worker; then
    // runs `then` when given.
    void rerenderB(std::function<void()> then = {});
    void setMode(PlaybackSource mode);
    // Asks for a file and hands it to writeExport.
    void exportProcessed();
    // Writes take B to the file on a worker; an empty file does nothing.
    void writeExport(const juce::File& file);
    // Whether a re-computation or an export is running.
    bool isBusy() const { return busy_; }

    const TakePair& takes() const { return takes_; }
    juce::ListBox& recordingList() { return list_; }
    ListModel& listModel() { return *model_; }
    WaveformView& waveform() { return waveform_; }
    juce::ToggleButton& monitoringToggle() { return monitoring_; }
    juce::TextButton& startButton() { return start_; }
    juce::TextButton& pauseButton() { return pause_; }
    juce::TextButton& stopRecordingButton() { return stopRecording_; }
    juce::TextButton& playButton() { return play_; }
    juce::TextButton& stopPlaybackButton() { return stopPlayback_; }
    juce::TextButton& modeButton(PlaybackSource mode);
    juce::ToggleButton& loopToggle() { return loop_; }
    juce::ToggleButton& loudnessToggle() { return loudness_; }
    juce::TextButton& rerenderButton() { return rerender_; }
    juce::TextButton& editButton(int kind);
    juce::TextButton& exportButton() { return export_; }
    juce::TextButton& saveLiveButton() { return saveLive_; }
    const juce::Label& timeLabel() const { return time_; }
    const juce::Label& folderLabel() const { return folder_; }
    const juce::Label& infoLabel() const { return info_; }
    const juce::Label& liveHintLabel() const { return liveHint_; }

  private:
    void buildRecorder();
    void buildComparison();
    void startRecording();
    void stopRecording();
    void chooseFolder();
    void openFolder();
    void setMonitoring();
    void play();
    void showTakes();
    void showMode();
    void showInfo(const juce::String& message);
    void setBusy(bool busy, const juce::String& message);
    void showRecordingTime();
    void layOutRecorder();
    void layOutComparison();

    TakePair takes_;
    // Counts the changes of the takes, so a worker's result for takes that
    // changed meanwhile is dropped.
    int takesVersion_ = 0;
    bool busy_ = false;
    // What the time label shows: whole seconds (-1 while not recording) and pause.
    int shownSeconds_ = -1;
    int shownDrops_ = 0;
    bool shownPaused_ = false;

    Section recorder_;
    juce::TextButton start_{"Aufnahme starten"};
    juce::TextButton pause_{"Pause"};
    juce::TextButton stopRecording_{"Stopp"};
    juce::Label time_;
    juce::TextButton chooseFolder_{juce::String::fromUTF8("Ordner wählen")};
    juce::TextButton openFolder_{juce::String::fromUTF8("Ordner öffnen")};
    juce::Label folder_;
    juce::ToggleButton monitoring_{juce::String::fromUTF8("Beim Aufnehmen mithören (Kopfhörer)")};
    std::unique_ptr<ListModel> model_;
    juce::ListBox list_;

    Section comparison_;
    WaveformView waveform_;
    juce::TextButton play_{"Abspielen"};
    juce::TextButton stopPlayback_{"Stopp"};
    juce::TextButton playA_{"A: Original"};
    juce::TextButton playB_{"B: Bearbeitet"};
    juce::TextButton playLive_{"B live: aktuelle Einstellungen"};
    juce::ToggleButton loop_{"Schleife"};
    juce::ToggleButton loudness_{"Lautheit angleichen"};
    juce::TextButton rerender_{"Mit aktuellen Einstellungen neu berechnen"};
    juce::TextButton normalise_{"Normalisieren"};
    juce::TextButton removeSilence_{"Stille entfernen"};
    juce::TextButton trim_{"Auf Auswahl zuschneiden"};
    juce::TextButton export_{"Export ..."};
    juce::TextButton saveLive_{"Live-Version speichern"};
    juce::Label info_;
    juce::Label liveHint_;
};

}  // namespace vmp::ui
