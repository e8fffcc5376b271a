#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <vector>

#include "state/AppState.h"
#include "ui/controls/ComposedLabel.h"
#include "ui/controls/Section.h"
#include "ui/pages/PresetsPage.h"

namespace vmp::ui {

// The card "Profile pro Programm": the auto-switch, its status and five rule
// rows that are stored as the program rules on every change. Message thread only.
class PresetsPage::ProgramCard : public Section {
  public:
    static constexpr int kRows = 5;

    struct Row {
        juce::ToggleButton enabled;
        juce::ComboBox process;
        juce::TextButton running{juce::String::fromUTF8("Laufende …")};
        juce::ComboBox preset;
    };

    explicit ProgramCard(AppState& state);

    // The rows from the stored rules, their preset boxes offering these presets.
    void fillRows(const std::vector<PresetInfo>& presets);
    // Message thread, every frame: sets the status text only when what it shows changed.
    void refreshStatus();

    juce::ToggleButton& autoSwitch() { return autoSwitch_; }
    const ComposedLabel& statusLabel() const { return status_; }
    Row& row(int index) { return rows_[static_cast<std::size_t>(index)]; }

    // Shows the running programs at the button; chosen gets the item id, 0
    // when nothing was chosen. A framework pop-up unless replaced.
    std::function<void(juce::PopupMenu menu, juce::Component& button, std::function<void(int)> chosen)>
        onMenu;

    void resized() override;

  private:
    void buildRow(Row& row);
    void saveRows();
    void showRunningPrograms(Row& row);
    juce::String statusText() const;

    AppState& state_;
    juce::ToggleButton autoSwitch_{"Automatisch umschalten"};
    std::array<Row, kRows> rows_;
    // What the status label shows now.
    bool shownOn_ = false;
    juce::String shownProgram_, shownPreset_;
    ComposedLabel status_;
};

}  // namespace vmp::ui
