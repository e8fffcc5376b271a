/*
 * Shows the processing chain as a grid of thirteen blocks, each describing one stage from the
 * parameters, the engine status and the chain meters. describeBlock turns an index into a block's
 * active flag, detail text and reduction, and toggleBlock flips that stage's bypass on a parameter
 * set. The constructor gives a block a click action only if toggleBlock accepts its index; that
 * action edits the stored parameters through the state. refresh, run each frame, shows the
 * effective parameters after macros are applied. contentHeightFor wraps the blocks into as many
 * columns as fit and places the hint below them.
 */
#include "ui/pages/SignalChainPage.h"

#include <algorithm>

#include "engine/AudioEngine.h"
#include "platform/VirtualCableNames.h"
#include "ui/controls/FrequencyText.h"
#include "ui/controls/HintLabel.h"
#include "ui/pages/SignalChainPageBlock.h"

namespace vmp::ui {
namespace {

constexpr int kMargin = 20;
constexpr int kColumnStep = 224;
constexpr int kRowStep = 88;
constexpr int kBlockWidth = 210;
constexpr int kBlockHeight = 74;

#if JUCE_LINUX
constexpr const char* kVirtualMicName = kVirtualMicSourceDescription;
#else
constexpr const char* kVirtualMicName = "CABLE Output";
#endif

// Titles in block index order, which describeBlock and toggleBlock both follow; they are German
// and are translated when drawn.
const std::array<const char*, SignalChainPage::kBlockCount> kTitles{
    "Eingang",    "Hochpass",  "Brummfilter",        "Rauschunterdrückung", "Expander/Gate",
    "Auto-Pegel", "Equalizer", "De-Esser",           "Kompressor",          "Enhancer",
    "Ausgang",    "Limiter",   "Virtuelles Mikrofon"};

const std::array<const char*, 4> kNoiseLevelNames{"Aus", "Leicht", "Ausgeglichen", "Stark"};

juce::String oneDecimal(float value) {
    return juce::String(value, 1);
}

// Counts bands that are enabled and have a non-zero gain; an enabled band at 0 dB does not count.
int effectiveBands(const ChainParams& p) {
    return static_cast<int>(std::count_if(p.eq.band.begin(), p.eq.band.end(), [](const EqBand& band) {
        return band.enabled && band.gainDb != 0.0f;
    }));
}

juce::String noiseDetail(const ChainParams& p, const EngineStatus& status) {
    // Clamped so that a level outside 0 to 3 still names an entry; for example, 5 shows Stark.
    const auto level = static_cast<size_t>(std::clamp(p.noise.level, 0, 3));
    return juce::String(kNoiseLevelNames[level]) + juce::String::fromUTF8(" · Latenz ") +
           oneDecimal(status.chainLatencyMs) + " ms";
}

juce::String cableDetail(const EngineStatus& status) {
    return juce::String::fromUTF8(kVirtualMicName) + juce::String::fromUTF8(" · ") +
           oneDecimal(status.latencyToCableMs) + " ms gesamt";
}

}  // namespace

SignalChainPage::BlockState SignalChainPage::describeBlock(int index, const ChainParams& p,
                                                           const EngineStatus& status,
                                                           const ChainMeters& meters, bool cableRouting) {
    // Cases follow kTitles; default covers index 12, the virtual microphone, and any other index.
    switch (index) {
        case 0:
            return {!p.input.mute, oneDecimal(p.input.gainDb) + " dB Gain", 0.0f};
        case 1:
            // A slope above 1 is labelled 24 dB/Okt, and anything else 12.
            return {
                p.highPass.enabled,
                formatFrequency(p.highPass.freq) + ", " + (p.highPass.slope > 1 ? "24" : "12") + " dB/Okt",
                0.0f};
        case 2:
            // The overtone count is harmonics minus one: with a base of 50 and harmonics at 4,
            // this shows 50 Hz + 3 Oberwellen.
            return {p.hum.enabled,
                    juce::String(static_cast<int>(p.hum.baseFreq)) + " Hz + " +
                        juce::String(p.hum.harmonics - 1) + " Oberwellen",
                    0.0f};
        case 3:
            return {p.noise.level != 0, noiseDetail(p, status), meters.noiseReductionDb.load()};
        case 4:
            return {p.gate.enabled, "Schwelle " + oneDecimal(p.gate.thresholdDb) + " dB",
                    meters.gateGainDb.load()};
        case 5:
            return {p.leveler.enabled, "Ziel " + oneDecimal(p.leveler.targetDb) + " dB",
                    meters.levelerGainDb.load()};
        case 6:
            return {p.eq.enabled, juce::String(effectiveBands(p)) + juce::String::fromUTF8(" Bänder wirksam"),
                    0.0f};
        case 7:
            return {p.deEsser.enabled, formatFrequency(p.deEsser.freq), meters.deEsserReductionDb.load()};
        case 8:
            // paint draws a bar only for values below -0.2 dB, and this meter alone is passed
            // negated.
            return {p.comp.enabled,
                    oneDecimal(p.comp.ratio) + ":1 ab " + oneDecimal(p.comp.thresholdDb) + " dB",
                    -meters.compReductionDb.load()};
        case 9:
            return {p.enhancer.enabled,
                    juce::String::fromUTF8("Präsenz ") + oneDecimal(p.enhancer.presenceDb) + " dB", 0.0f};
        case 10:
            // The output stage is always shown as active, and toggleBlock gives it no bypass.
            return {true, oneDecimal(p.output.gainDb) + " dB", 0.0f};
        case 11:
            return {p.limiter.enabled, "Obergrenze " + oneDecimal(p.limiter.ceilingDb) + " dBFS",
                    meters.limiterGainDb.load()};
        default: {
            // Connected only when cable routing is on and the engine reports the cable as open.
            const bool connected = cableRouting && status.cableOpen;
            return {connected, connected ? cableDetail(status) : juce::String("nicht verbunden"), 0.0f};
        }
    }
}

bool SignalChainPage::toggleBlock(int index, ChainParams& p) {
    switch (index) {
        case 0:
            p.input.mute = !p.input.mute;
            return true;
        case 1:
            p.highPass.enabled = !p.highPass.enabled;
            return true;
        case 2:
            p.hum.enabled = !p.hum.enabled;
            return true;
        // Back on at the balanced level, whatever level was switched off.
        case 3:
            // Any non-zero level counts as on, so levels 1 to 3 all switch to 0.
            p.noise.level = p.noise.level == 0 ? 2 : 0;
            return true;
        case 4:
            p.gate.enabled = !p.gate.enabled;
            return true;
        case 5:
            p.leveler.enabled = !p.leveler.enabled;
            return true;
        case 6:
            p.eq.enabled = !p.eq.enabled;
            return true;
        case 7:
            p.deEsser.enabled = !p.deEsser.enabled;
            return true;
        case 8:
            p.comp.enabled = !p.comp.enabled;
            return true;
        case 9:
            p.enhancer.enabled = !p.enhancer.enabled;
            return true;
        case 11:
            p.limiter.enabled = !p.limiter.enabled;
            return true;
        // Output (10), the virtual microphone (12) and any out-of-range index change nothing.
        default:
            return false;
    }
}

SignalChainPage::SignalChainPage(AppState& state)
    : Page(state),
      hint_(makeHintLabel(juce::String::fromUTF8(
          "Klicke auf einen Block, um ihn zu umgehen (Bypass). Der orangefarbene Balken zeigt die aktuelle "
          "Absenkung. Die Reihenfolge entspricht dem empfohlenen Signalweg; frei änderbare Reihenfolge ist "
          "für eine "
          "spätere Version geplant."))) {
    for (int i = 0; i < kBlockCount; ++i) {
        auto& block = blocks_[static_cast<size_t>(i)];
        // Blocks without a bypass get no action, so their click edits nothing at all.
        ChainParams probe;
        std::function<void()> action;
        // A default ChainParams is toggled only to learn whether the index has a bypass; the probe
        // is then discarded.
        if (toggleBlock(i, probe))
            action = [this, i] {
                // The action edits the stored parameters, not the effective ones that refresh
                // shows, so macros still apply on top of the change.
                this->state().editParams([i](ChainParams& params) { toggleBlock(i, params); });
            };
        block = std::make_unique<Block>(juce::String::fromUTF8(kTitles[static_cast<size_t>(i)]),
                                        std::move(action));
        content().addAndMakeVisible(*block);
    }
    content().addAndMakeVisible(*hint_);
}

SignalChainPage::~SignalChainPage() = default;

void SignalChainPage::refresh() {
    auto& engine = state().engine();
    const auto& stored = state().params();
    // Blocks show the parameters after macros, which can differ from the stored set that a click
    // toggles.
    const ChainParams effective = applyMacros(stored, macroValues(stored));
    const EngineStatus status = engine.getStatus();
    const bool routing = engine.isCableRouting();
    // Every block gets a new state each frame; Block::setState skips the repaint when nothing
    // visible changed.
    for (int i = 0; i < kBlockCount; ++i)
        blocks_[static_cast<size_t>(i)]->setState(
            describeBlock(i, effective, status, engine.meters(), routing));
}

int SignalChainPage::contentHeightFor(int width) {
    // Example: width 1000 gives (1000 - 26) / 224 = 4 columns, so 13 blocks need 4 rows. At least
    // one column is kept at narrow widths.
    const int columns = std::max((width - 26) / kColumnStep, 1);
    for (int i = 0; i < kBlockCount; ++i)
        blocks_[static_cast<size_t>(i)]->setBounds(kMargin + (i % columns) * kColumnStep,
                                                   kMargin + (i / columns) * kRowStep, kBlockWidth,
                                                   kBlockHeight);
    // Ceiling division: 4 columns give 4 rows, the hint then sits at 4 × 88 + 26 = 378, and the
    // page is 452 high.
    const int rows = (kBlockCount + columns - 1) / columns;
    hint_->setBounds(kMargin, rows * kRowStep + 26, width - 2 * kMargin, 60);
    return rows * kRowStep + 100;
}

}  // namespace vmp::ui
