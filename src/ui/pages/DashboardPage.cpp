/*
 * The main dashboard page: level and reduction meters, a spectrum, status tiles, quick actions,
 * voice-activation and noise-suppression controls, macro knobs and a diagnostics box. Controls
 * write their changes into AppState through editParams, setMacros, setMute and applyPreset.
 * syncFromParams reads the current parameters back into the controls with notifications off, so
 * mirroring never fires the controls' handlers again. refresh takes the engine's meters once and
 * feeds the meters, gate display, tiles and diagnostics from those same readings. contentHeightFor
 * positions every child and returns the total height, which grows when the tiles wrap into two
 * columns.
 */
#include "ui/pages/DashboardPage.h"

#include <algorithm>

#include "chain/Decibels.h"
#include "engine/AudioEngine.h"
#include "ui/controls/HintLabel.h"
#include "ui/look/Palette.h"
#include "ui/main/PageTable.h"

namespace vmp::ui {
namespace {

// Gate depth used while voice activation is on, so the microphone goes fully quiet below the
// threshold.
constexpr float kVoiceActivationRangeDb = 90.0f;
// Switching voice activation off caps the depth here, while a smaller existing depth is kept.
constexpr float kSoftGateMaxRangeDb = 18.0f;
constexpr int kTileHeight = 72;
// The row pitch minus the tile height leaves 10 px between tile rows.
constexpr int kTileRowPitch = 82;
constexpr int kTilesTop = 362;
// Midpoint of the 0…100 knob range, used as every knob's default.
constexpr double kMacroDefault = 50.0;

// Fixed placement of one meter; reduction marks the meters that updateMeters feeds through
// setReduction rather than setLevels.
struct MeterSpec {
    const char* caption;
    bool reduction;
    int x;
    int width;
};

// updateMeters addresses these by index: 0 and 1 get input and output levels, and 2 to 5 get gate,
// de-esser, compressor and limiter reduction, so the order must not change.
constexpr std::array<MeterSpec, 6> kMeters{{{"Eingang", false, 20, 50},
                                            {"Ausgang", false, 76, 50},
                                            {"Gate", true, 140, 42},
                                            {"De-Ess", true, 186, 42},
                                            {"Komp.", true, 232, 42},
                                            {"Limit", true, 278, 42}}};

// Indexed by the DashboardTile value in updateTiles, so the order must match that enum.
constexpr std::array<const char*, DashboardPage::kTileCount> kTileTitles{"Mikrofon",
                                                                         "Virtuelles Mikrofon",
                                                                         "Latenz (gemessen/berechnet)",
                                                                         "Audio-Auslastung",
                                                                         "Aktives Preset",
                                                                         "Rauschboden",
                                                                         "Sprachaktivität",
                                                                         "Aussetzer"};

struct KnobSpec {
    const char* caption;
    const char* tooltip;
};

// In the order of MacroValues.
constexpr std::array<KnobSpec, DashboardPage::kMacroKnobs> kKnobs{{
    {"Wärme", "Mehr Grundton und sanfte Sättigung"},
    {"Bass", "Tiefen-Shelf und tiefer liegender Hochpass"},
    {"Klarheit", "Weniger Mulm, mehr Brillanz und Obertöne"},
    {"Präsenz", "Präsenzband um 4 kHz, De-Esser greift mit"},
    {"Kompression", "Threshold, Ratio und Makeup gemeinsam"},
    {"Rauschunterdr.", "Stufe der Rauschunterdrückung und Gate-Tiefe"},
    {"Natürlichkeit", "Höher = insgesamt zurückhaltendere Bearbeitung"},
    {"Ausgang", "Lautstärke des virtuellen Mikrofons (Limiter schützt weiter)"},
}};

// Combo ids 1 … 7 as 0-based indexes: off, three neural levels, three classic ones.
constexpr std::array<const char*, 7> kNoiseItems{"Rauschunterdrückung: Aus", "KI · Leicht",
                                                 "KI · Ausgeglichen",        "KI · Stark (maximal)",
                                                 "Klassisch · Leicht",       "Klassisch · Ausgeglichen",
                                                 "Klassisch · Stark"};
constexpr int kNeuralEngine = 1;
constexpr int kClassicEngine = 0;
constexpr int kLevelsPerEngine = 3;

// Neural levels map to indexes 1…3 and classic levels to 4…6: classic level 2 gives 2 + 3 = 5.
// Level 0 gives 0 whichever engine is set.
int noiseIndex(const ChainParams& params) {
    if (params.noise.level == 0) return 0;
    return params.noise.engine == kNeuralEngine ? params.noise.level : params.noise.level + kLevelsPerEngine;
}

// Index 0 only sets the level to 0 and leaves the engine as it was; index 5 gives the classic
// engine at level 2.
void setNoiseIndex(ChainParams& params, int index) {
    if (index == 0) {
        params.noise.level = 0;
        return;
    }
    const bool neural = index <= kLevelsPerEngine;
    params.noise.engine = neural ? kNeuralEngine : kClassicEngine;
    params.noise.level = neural ? index : index - kLevelsPerEngine;
}

// Voice activation means gate mode 1 on an enabled gate.
bool voiceActivationOn(const ChainParams& params) {
    return params.gate.enabled && params.gate.mode == 1;
}

void styleHeading(juce::Label& label, const char* text) {
    label.setText(juce::String::fromUTF8(text), juce::dontSendNotification);
    label.setFont(uiFont(17.0f, true));
}

}  // namespace

DashboardPage::DashboardPage(AppState& state) : Page(state), spectrumView_(spectrum()) {
    for (std::size_t i = 0; i < kMeters.size(); ++i) {
        meters_[i] = std::make_unique<LevelMeter>(kMeters[i].caption, kMeters[i].reduction);
        content().addAndMakeVisible(*meters_[i]);
    }
    spectrumView_.setShowOriginal(true);
    content().addAndMakeVisible(spectrumView_);
    for (std::size_t i = 0; i < tiles_.size(); ++i) {
        tiles_[i] = std::make_unique<StatusTile>(juce::String::fromUTF8(kTileTitles[i]));
        content().addAndMakeVisible(*tiles_[i]);
    }
    buildQuickActions();
    buildGateControls();
    buildKnobs();
    diagnostics_.setMultiLine(true);
    diagnostics_.setReadOnly(true);
    diagnostics_.setFont(uiFont(14.0f));
    content().addAndMakeVisible(diagnostics_);
    parametersChanged();
}

void DashboardPage::buildQuickActions() {
    calibrate_.setColour(juce::TextButton::buttonColourId, palette().accent);
    calibrate_.onClick = [this] {
        if (onNavigate) onNavigate(kCalibrationPage);
    };
    // Mute and monitor toggle themselves on click; syncFromParams and refresh later overwrite
    // their state from the parameters and the engine without notification.
    mute_.setClickingTogglesState(true);
    mute_.setColour(juce::TextButton::buttonOnColourId, palette().bad);
    mute_.onClick = [this] { state().setMute(mute_.getToggleState()); };
    monitor_.setClickingTogglesState(true);
    monitor_.setTooltip(
        juce::String::fromUTF8("Eigene Stimme über das Monitoring-Gerät mithören (Kopfhörer verwenden!)"));
    monitor_.onClick = [this] { state().setMonitoring(monitor_.getToggleState()); };
    presets_.setTextWhenNothingSelected(juce::String::fromUTF8("Preset wählen ..."));
    presets_.onChange = [this] { applySelectedPreset(); };
    for (juce::Component* c :
         std::initializer_list<juce::Component*>{&calibrate_, &mute_, &monitor_, &presets_})
        content().addAndMakeVisible(*c);
}

void DashboardPage::buildGateControls() {
    styleHeading(knobsHeading_, "Smarte Klangregler");
    styleHeading(diagnosticsHeading_, "Diagnose");
    styleHeading(gateHeading_, "Mikrofon-Aktivierung & Rauschunterdrückung");
    gateHelp_ = makeHintLabel(
        juce::String::fromUTF8("Ziehe den weißen Regler knapp über den Pegel, den Tastatur und Hintergrund "
                               "erreichen, aber unter deine "
                               "normale Sprechlautstärke. Kurze Klicks öffnen das Mikro nicht."));
    voiceActivation_.setButtonText("Sprachaktivierung (unter der Schwelle komplett stumm)");
    voiceActivation_.setClickingTogglesState(true);
    // Either choice enables the gate. On selects mode 1 with the full depth; off returns to mode 0
    // and caps the depth at 18 dB, so 90 becomes 18 while 12 stays 12.
    voiceActivation_.onClick = [this] {
        const bool on = voiceActivation_.getToggleState();
        state().editParams([on](ChainParams& p) {
            p.gate.enabled = true;
            p.gate.mode = on ? 1 : 0;
            p.gate.rangeDb = on ? kVoiceActivationRangeDb : std::min(p.gate.rangeDb, kSoftGateMaxRangeDb);
        });
    };
    // Initial display until refresh passes the gate's live level, threshold and state.
    activation_.setGateState(kSilenceDb, -45.0f, false, true);
    activation_.onThresholdChange = [this](float db) {
        state().editParams([db](ChainParams& p) { p.gate.thresholdDb = db; });
    };
    for (std::size_t i = 0; i < kNoiseItems.size(); ++i)
        noise_.addItem(juce::String::fromUTF8(kNoiseItems[i]), static_cast<int>(i) + 1);
    bindCombo(noise_, noiseIndex, setNoiseIndex);
    for (juce::Component* c :
         std::initializer_list<juce::Component*>{&knobsHeading_, &diagnosticsHeading_, &gateHeading_,
                                                 gateHelp_.get(), &voiceActivation_, &activation_, &noise_})
        content().addAndMakeVisible(*c);
}

void DashboardPage::buildKnobs() {
    for (std::size_t i = 0; i < knobs_.size(); ++i) {
        // A skew midpoint at the centre keeps the knob linear and makes 50 its default.
        knobs_[i] = std::make_unique<Knob>(juce::String::fromUTF8(kKnobs[i].caption), 0.0, 100.0, 1.0,
                                           juce::String(), kMacroDefault);
        auto& slider = knobs_[i]->slider();
        slider.setTooltip(juce::String::fromUTF8(kKnobs[i].tooltip));
        // Each change sends all knob values together, read from the sliders, so the state always
        // receives a complete MacroValues set.
        slider.onValueChange = [this] {
            MacroValues values{};
            for (std::size_t k = 0; k < knobs_.size(); ++k)
                values[k] = static_cast<float>(knobs_[k]->slider().getValue());
            state().setMacros(values);
        };
        content().addAndMakeVisible(*knobs_[i]);
    }
}

// The combo id is the list position plus one, so id 3 selects list[2]; with nothing selected the
// id is 0, the index −1, and nothing is applied. The list is fetched again here, so it must be in
// the same order fillPresetCombo used.
void DashboardPage::applySelectedPreset() {
    const auto list = state().presetStore().listPresets();
    const int index = presets_.getSelectedId() - 1;
    if (index >= 0 && index < static_cast<int>(list.size()))
        state().applyPreset(list[static_cast<std::size_t>(index)]);
}

// Unnamed presets are skipped, but ids keep their list positions, so ids can have gaps and still
// map back in applySelectedPreset.
void DashboardPage::fillPresetCombo() {
    presets_.clear(juce::dontSendNotification);
    const auto list = state().presetStore().listPresets();
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].name.isEmpty()) continue;
        presets_.addItem(list[i].name, static_cast<int>(i) + 1);
        if (list[i].name == state().presetName())
            presets_.setSelectedId(static_cast<int>(i) + 1, juce::dontSendNotification);
    }
    // When no listed preset matches the current name, that name is shown as plain text instead of
    // a selection.
    if (presets_.getSelectedId() == 0) presets_.setText(state().presetName(), juce::dontSendNotification);
}

void DashboardPage::syncFromParams() {
    const ChainParams& params = state().params();
    const MacroValues macros = macroValues(params);
    for (std::size_t i = 0; i < knobs_.size(); ++i) {
        auto& slider = knobs_[i]->slider();
        // A knob under the user's hand is not pulled away from it.
        if (!slider.isMouseButtonDown()) slider.setValue(macros[i], juce::dontSendNotification);
    }
    voiceActivation_.setToggleState(voiceActivationOn(params), juce::dontSendNotification);
    fillPresetCombo();
    const bool muted = params.input.mute;
    mute_.setToggleState(muted, juce::dontSendNotification);
    const juce::String caption = muted ? "Stumm geschaltet" : "Mikrofon stumm";
    if (mute_.getButtonText() != caption) mute_.setButtonText(caption);
}

void DashboardPage::refresh() {
    AudioEngine& engine = state().engine();
    spectrum().update(engine);
    spectrumView_.repaint();

    ChainMeters& meters = engine.meters();
    // Taken once: the meter and the health holds share this refresh's peak.
    const float inputPeak = meters.takeInputPeak();
    updateMeters(meters, inputPeak);
    const ChainParams& params = state().params();
    // The gate display gets the live gate level and open state, plus the threshold and mode from
    // the parameters.
    activation_.setGateState(meters.gateLevelDb.load(), params.gate.thresholdDb, meters.gateOpen.load(),
                             voiceActivationOn(params));

    const EngineStatus status = engine.getStatus();
    // The peak, voice activity, clip count and underrun count go into holds_ once per refresh, and
    // its reading is shared by the tiles and the diagnostics.
    const auto holds = holds_.advance(
        {inputPeak, meters.voiceActive.load(), meters.inputClipCount.load(), status.underruns});
    updateTiles(status, meters, holds);
    updateDiagnostics(status, meters, holds);
    monitor_.setToggleState(engine.isMonitoring(), juce::dontSendNotification);
}

void DashboardPage::updateMeters(ChainMeters& meters, float inputPeak) {
    // The meters take dB values, so linear RMS and peak are converted here.
    meters_[0]->setLevels(gainToDb(meters.inputRms.load()), gainToDb(inputPeak));
    meters_[1]->setLevels(gainToDb(meters.outputRms.load()), gainToDb(meters.takeOutputPeak()));
    meters_[2]->setReduction(meters.gateGainDb.load());
    meters_[3]->setReduction(meters.deEsserReductionDb.load());
    // The chain reports the compressor's reduction as a positive amount.
    meters_[4]->setReduction(-meters.compReductionDb.load());
    meters_[5]->setReduction(meters.limiterGainDb.load());
}

void DashboardPage::updateTiles(const EngineStatus& status, ChainMeters& meters,
                                const HealthHoldState::Reading& holds) {
    // Context shared by every tile for this refresh; each tile's text and colour come from
    // dashboardTileValue.
    const TileContext context{
        state().engine().isCableRouting(), state().presetName(),      state().isModified(),
        meters.noiseFloorDb.load(),        meters.voiceActive.load(), holds.underrunRecently};
    for (std::size_t i = 0; i < tiles_.size(); ++i) {
        const TileValue value = dashboardTileValue(static_cast<DashboardTile>(i), status, context);
        tiles_[i]->setTileValue(value.text, value.colour);
    }
}

void DashboardPage::updateDiagnostics(const EngineStatus& status, ChainMeters& meters,
                                      const HealthHoldState::Reading& holds) {
    AudioEngine& engine = state().engine();
    const HealthContext context{engine.isCableRouting(), engine.isMonitoring(),
                                state().settings().getValue("monitorDevice"), state().cableDevice(),
                                state().noiseFloorDb()};
    auto items = buildHealthItems(makeHealthInputs(status, context, meters.noiseFloorDb.load(), holds));
    // Unchanged items skip building the text altogether.
    if (shownItems_ == items) return;
    // The language is fixed for the life of the page (a change rebuilds the
    // interface), so the same items always read the same.
    const juce::String text = diagnosticsText(items);
    if (text != diagnostics_.getText()) diagnostics_.setText(text, false);
    shownItems_ = std::move(items);
}

// Fixed pixel layout: the top row and the meters sit at fixed offsets, the tiles wrap by width,
// and everything below moves down by the tiles' height.
int DashboardPage::contentHeightFor(int width) {
    calibrate_.setBounds(20, 20, 230, 38);
    presets_.setBounds(264, 20, 260, 38);
    monitor_.setBounds(width - 320, 20, 140, 38);
    mute_.setBounds(width - 170, 20, 150, 38);
    for (std::size_t i = 0; i < meters_.size(); ++i)
        meters_[i]->setBounds(kMeters[i].x, 74, kMeters[i].width, 270);
    spectrumView_.setBounds(332, 74, width - 352, 270);
    const int tilesHeight = layoutTiles(width);
    layoutLowerPart(width, tilesHeight);
    // The lower part ends at tilesHeight + 718 + 150 = tilesHeight + 868, and 888 leaves a 20 px
    // bottom margin.
    return tilesHeight + 888;
}

int DashboardPage::layoutTiles(int width) {
    // A width up to 1100 gives two columns; anything wider gives four.
    const int columns = width <= 1100 ? 2 : 4;
    // At width 1000: (1000 − 76 + 24) / 2 = 474, with tiles at x 20 and 506 ending at 980, 20 px
    // from the edge. At width 1200: (1200 − 76) / 4 = 281, and the last tile ends at 1180.
    const int tileWidth = (width - 76 + (columns == 2 ? 24 : 0)) / columns;
    for (int i = 0; i < kTileCount; ++i)
        tiles_[static_cast<std::size_t>(i)]->setBounds((tileWidth + 12) * (i % columns) + 20,
                                                       kTilesTop + kTileRowPitch * (i / columns), tileWidth,
                                                       kTileHeight);
    // Height of the tile block: kTileCount / columns rows of 82 px each, so eight tiles in two
    // columns give 4 × 82 = 328.
    return kTileRowPitch * (kTileCount / columns);
}

// d is the tile block's height from layoutTiles, and every control below the tiles is offset by
// it.
void DashboardPage::layoutLowerPart(int width, int d) {
    gateHeading_.setBounds(20, d + 372, 600, 26);
    gateHelp_->setBounds(20, d + 400, width - 40, 36);
    voiceActivation_.setBounds(20, d + 438, 460, 28);
    noise_.setBounds(width - 320, d + 438, 300, 30);
    activation_.setBounds(20, d + 474, width - 40, 56);
    knobsHeading_.setBounds(20, d + 542, 400, 26);
    // Knob slots are capped at 120 px: with eight knobs, width 1200 gives 1160 / 8 = 145, which is
    // capped to 120, and width 800 gives 95; each knob is 6 px narrower than its slot.
    const int slot = std::min((width - 40) / kMacroKnobs, 120);
    for (int i = 0; i < kMacroKnobs; ++i)
        knobs_[static_cast<std::size_t>(i)]->setBounds(20 + i * slot, d + 572, slot - 6, 104);
    diagnosticsHeading_.setBounds(20, d + 688, 400, 26);
    diagnostics_.setBounds(20, d + 718, width - 40, 150);
}

}  // namespace vmp::ui
