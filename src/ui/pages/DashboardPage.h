/*
 * Declares the dashboard page, a Page subclass that owns every control it shows: six level meters,
 * a spectrum view, one status tile per DashboardTile, the quick-action buttons, the preset and
 * noise combo boxes, the voice-activation switch with its meter, the macro knobs and a read-only
 * diagnostics editor. refresh, syncFromParams and contentHeightFor override Page's hooks, and
 * private build, update and layout functions divide that work. layoutTiles returns an int, and
 * layoutLowerPart takes a tilesHeight after the width. The public accessors return references, so
 * outside code reaches the controls directly.
 */
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "chain/ChainMeters.h"
#include "engine/HealthDiagnostics.h"
#include "engine/HealthHoldState.h"
#include "ui/Page.h"
#include "ui/controls/ActivationMeter.h"
#include "ui/controls/Knob.h"
#include "ui/controls/LevelMeter.h"
#include "ui/controls/StatusTile.h"
#include "ui/pages/DashboardPageTiles.h"
#include "ui/views/SpectrumView.h"

namespace vmp::ui {

// The one-screen overview: meters and spectrum, status tiles, quick actions,
// voice activation and noise suppression, the macro knobs and the health
// list. Message thread only.
class DashboardPage : public Page {
  public:
    static constexpr int kMacroKnobs = 8;
    // DashboardTile's enumerators start at zero, so Count equals the number of tiles before it:
    // eight, Microphone through Dropouts. tiles_ gets one slot per tile.
    static constexpr int kTileCount = static_cast<int>(DashboardTile::Count);

    explicit DashboardPage(AppState& state);

    // Every frame: meters, spectrum, tiles, hold counters and diagnostics.
    void refresh() override;
    void syncFromParams() override;
    int contentHeightFor(int width) override;

    juce::TextButton& calibrationButton() { return calibrate_; }
    juce::TextButton& muteButton() { return mute_; }
    juce::TextButton& monitorButton() { return monitor_; }
    juce::ComboBox& presetCombo() { return presets_; }
    juce::ToggleButton& voiceActivationSwitch() { return voiceActivation_; }
    juce::ComboBox& noiseCombo() { return noise_; }
    ActivationMeter& activationMeter() { return activation_; }
    // index must lie in 0 to kMacroKnobs - 1. std::array's operator[] does not check the index,
    // and the pointer in that slot is dereferenced.
    Knob& macroKnob(int index) { return *knobs_[static_cast<std::size_t>(index)]; }
    // The tile is found by the enumerator's value. DashboardTile::Count has no slot and must not
    // be passed.
    StatusTile& tile(DashboardTile which) { return *tiles_[static_cast<std::size_t>(which)]; }
    juce::TextEditor& diagnostics() { return diagnostics_; }

  private:
    void buildQuickActions();
    void buildGateControls();
    void buildKnobs();
    void applySelectedPreset();
    void fillPresetCombo();
    void updateMeters(ChainMeters& meters, float inputPeak);
    void updateTiles(const EngineStatus& status, ChainMeters& meters, const HealthHoldState::Reading& holds);
    void updateDiagnostics(const EngineStatus& status, ChainMeters& meters,
                           const HealthHoldState::Reading& holds);
    int layoutTiles(int width);
    void layoutLowerPart(int width, int tilesHeight);

    std::array<std::unique_ptr<LevelMeter>, 6> meters_;
    SpectrumView spectrumView_;
    std::array<std::unique_ptr<StatusTile>, kTileCount> tiles_;
    // The captions are German. The monitor caption goes through fromUTF8 because its literal holds
    // a non-ASCII character.
    juce::TextButton calibrate_{"Auto-Kalibrierung starten"};
    juce::TextButton mute_{"Mikrofon stumm"};
    juce::TextButton monitor_{juce::String::fromUTF8("Mithören")};
    juce::ComboBox presets_;
    juce::Label knobsHeading_;
    juce::Label diagnosticsHeading_;
    juce::Label gateHeading_;
    std::unique_ptr<juce::Label> gateHelp_;
    juce::ToggleButton voiceActivation_;
    ActivationMeter activation_;
    juce::ComboBox noise_;
    std::array<std::unique_ptr<Knob>, kMacroKnobs> knobs_;
    juce::TextEditor diagnostics_;

    // HealthHoldState's Reading type is what updateTiles and updateDiagnostics receive, next to
    // the engine status and the meters.
    HealthHoldState holds_;
    // The items the editor shows; empty until the first refresh.
    std::optional<std::vector<HealthItem>> shownItems_;
};

}  // namespace vmp::ui
