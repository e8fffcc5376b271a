#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

#include "ui/Page.h"
#include "ui/controls/Section.h"
#include "ui/look/AccentSwatch.h"

namespace vmp::ui {

// «480 Samples (10.0 ms bei 48 kHz)»: a buffer size with its time at 48 kHz.
juce::String bufferItemText(int samples);

// The program-wide choices: interface mode and language, theme and accent,
// start and close behaviour, the engine's device type and format, backup and
// the two folders. Message thread only.
class SettingsPage : public Page {
  public:
    using Swatch = AccentSwatch;

    explicit SettingsPage(AppState& state);
    ~SettingsPage() override;

    int contentHeightFor(int width) override;
    void uiModeChanged() override;

  private:
    void buildControls();
    void buildAppearance();
    void buildEngineControls();
    void selectInitialItems();
    void fillEngineCombos();
    void chooseLanguage();
    void chooseTheme();
    void chooseAccent(const juce::String& accentSetting);
    void openColourSelector();
    void chooseAudioFormat();
    void createBackup();
    void restoreBackup();
    void openLogFolder();
    void openDataFolder();

    void layOutControls(juce::Rectangle<int> area);
    void layOutAppearance(juce::Rectangle<int> area);
    void layOutStart(juce::Rectangle<int> area);
    void layOutEngine(juce::Rectangle<int> area);
    void layOutData(juce::Rectangle<int> area);

    Section controls_, appearance_, start_, engine_, data_;
    juce::ComboBox modeBox_, languageBox_, themeBox_, deviceTypeBox_, rateBox_, bufferBox_;
    std::array<std::unique_ptr<Swatch>, 8> swatches_;
    juce::TextButton customColourButton_, defaultColourButton_;
    juce::ToggleButton autostartToggle_, closeToTrayToggle_;
    juce::TextButton backupButton_, restoreButton_, logFolderButton_, dataFolderButton_;
    juce::Label versionLabel_;
};

}  // namespace vmp::ui
