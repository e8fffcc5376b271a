/*
 * Builds the page of five dynamics sections: gate, de-esser, compressor, vocal leveler and
 * limiter. Each section has knobs, mode boxes and an on switch, bound to chain parameter keys,
 * along with gain-reduction meters and a compressor transfer curve. The constructor runs the build
 * steps, adds the sections to the content and then calls parametersChanged(). refresh() polls the
 * engine meters and redraws the meters and the curve. contentHeightFor() stacks the sections in a
 * single column, in the same order they were added.
 */
#include "ui/pages/DynamicsPage.h"

#include <algorithm>
#include <cmath>

#include "chain/Decibels.h"
#include "engine/AudioEngine.h"
#include "i18n/Utf8.h"
#include "ui/pages/EffectPageLayout.h"

namespace vmp::ui {
namespace {

constexpr int kKnobWidth = 84;
constexpr int kMeterWidth = 40;
constexpr int kCurveWidth = 230;
constexpr int kTop = 20;
// Depth written whenever the hard mode is chosen, so the gate mutes rather than only lowering.
constexpr float kHardGateRangeDb = 90.0f;
// Upper bound on depth in the gentle mode; a deeper stored depth is cut down to it on switching.
constexpr float kGentleGateMaxRangeDb = 18.0f;
// Marker level on the compressor curve that stands for no signal; it is also the output level at
// or below which input is treated as absent.
constexpr float kNoInputDb = -90.0f;


}  // namespace

DynamicsPage::DynamicsPage(AppState& state)
    : Page(state),
      gate_("Mikrofon-Aktivierung / Noise Gate",
            utf8("Sprachaktivierung: unter der Schwelle ist das Mikro komplett stumm, kurze Klicks öffnen es "
                 "nicht. Sanft: Pausen werden nur abgesenkt."),
            true),
      deEsser_("De-Esser",
               utf8("Reduziert scharfe S-, Sch- und Zischlaute nur dann, wenn sie zu laut werden."), true),
      comp_("Kompressor",
            utf8("Gleicht Lautstärkeschwankungen aus und macht die Stimme dichter und präsenter."), true),
      leveler_("Auto-Pegel (Vocal Leveler)",
               utf8("Regelt die Sprachlautstärke langsam nach – nur während du sprichst, ohne Pumpen."),
               true),
      limiter_(
          "Limiter / Clipping-Schutz",
          utf8("Lookahead-Limiter: verhindert Übersteuerung, bevor sie entsteht. Sollte immer aktiv sein."),
          true) {
    buildGate();
    buildDeEsser();
    buildComp();
    buildLeveler();
    buildLimiter();
    // This order is the stacking order; contentHeightFor() lays the sections out in the same
    // sequence.
    for (Section* section : {&comp_, &gate_, &deEsser_, &limiter_, &leveler_})
        content().addAndMakeVisible(*section);
    // Runs only after all build steps, so every bound control exists when it is called.
    parametersChanged();
}

void DynamicsPage::buildGate() {
    bindToggle(gate_.activeSwitch(), "gate.enabled");
    addComboItems(gateMode_, {"Sprachaktivierung (hart)", "Sanfter Expander"});
    // The box order is reversed against the stored mode: index 0 (hard) is gate.mode 1 and index 1
    // (gentle) is gate.mode 0.
    bindCombo(
        gateMode_, [](const ChainParams& p) { return p.gate.mode == 1 ? 0 : 1; },
        [](ChainParams& p, int index) {
            // The hard mode mutes fully; the gentle one only lowers, so its depth stays moderate.
            p.gate.mode = index == 0 ? 1 : 0;
            // Example: a depth of 40 dB becomes 18 dB on switching to gentle, while 12 dB stays 12
            // dB; switching to hard sets 90 dB whatever was stored.
            p.gate.rangeDb = index == 0 ? kHardGateRangeDb : std::min(p.gate.rangeDb, kGentleGateMaxRangeDb);
        });
    gate_.addItem(gateModeItem_, 210);
    // Each spec reads caption, key, min, max, step, suffix, skew midpoint, decimals, frequency
    // display, width and tooltip. Hold, Attack and Ratio use skew midpoints (150 ms, 5 ms, 4:1),
    // as does Release (200 ms), so those knobs are not linear.
    addBoundKnobs(
        *this, gate_,
        {{"Schwelle", "gate.thresholdDb", -90, 0, 0.5, " dB", kNoSkew, 1, false, kKnobWidth,
          "Aktivierungsschwelle: erst darüber geht das Mikro auf"},
         {"Tiefe", "gate.rangeDb", 0, 80, 0.5, " dB", kNoSkew, 1, false, kKnobWidth, ""},
         {"Hold", "gate.holdMs", 0, 1000, 1, " ms", 150, 0, false, kKnobWidth,
          "So lange bleibt das Mikro nach dem letzten Wort offen"},
         {"Release", "gate.releaseMs", 5, 2000, 1, " ms", 200, 0, false, kKnobWidth, ""},
         {"Klickfilter", "gate.minOpenMs", 0, 60, 1, " ms", kNoSkew, 0, false, kKnobWidth,
          "So lange muss der Pegel über der Schwelle liegen – kurze Tastatur-/Mausklicks werden ignoriert"},
         {"Vorlauf", "gate.lookaheadMs", 0, 30, 1, " ms", kNoSkew, 0, false, kKnobWidth,
          "Verzögert das Signal minimal, damit Wortanfänge trotz Klickfilter nicht abgeschnitten werden"},
         {"Attack", "gate.attackMs", 0.1, 50, 0.1, " ms", 5, 1, false, kKnobWidth, ""},
         {"Verhältnis", "gate.ratio", 1, 20, 0.1, ":1", 4, 1, false, kKnobWidth, ""},
         {"Hysterese", "gate.hysteresisDb", 0, 12, 0.5, " dB", kNoSkew, 1, false, kKnobWidth, ""}},
        knobs_);
    // Meter shown beside the section's items, 40 px wide.
    gate_.setSideComponent(gateMeter_, kMeterWidth);
}

void DynamicsPage::buildDeEsser() {
    bindToggle(deEsser_.activeSwitch(), "deEsser.enabled");
    addComboItems(deEsserMode_, {"Frequenzselektiv", "Breitband"});
    // Box index and stored mode match one to one, in item order.
    bindCombo(
        deEsserMode_, [](const ChainParams& p) { return p.deEsser.mode; },
        [](ChainParams& p, int index) { p.deEsser.mode = index; });
    deEsser_.addItem(deEsserModeItem_, 170);
    addBoundKnobs(
        *this, deEsser_,
        {{"Frequenz", "deEsser.freq", 2000, 12000, 10, "", 6000, 0, true, kKnobWidth, ""},
         {"Schwelle", "deEsser.thresholdDb", -60, 0, 0.5, " dB", kNoSkew, 1, false, kKnobWidth, ""},
         {"Intensität", "deEsser.maxReductionDb", 0, 18, 0.5, " dB", kNoSkew, 1, false, kKnobWidth, ""}},
        knobs_);
    deEsser_.setSideComponent(deEsserMeter_, kMeterWidth);
}

void DynamicsPage::buildComp() {
    bindToggle(comp_.activeSwitch(), "comp.enabled");
    // Six styles whose box index is stored directly as comp.style.
    addComboItems(compStyle_, {"Transparent", "Broadcast", "Vocal", "Schnell (FET-Stil)", "Weich (Opto-Stil)",
                               "Vintage-Charakter"});
    bindCombo(
        compStyle_, [](const ChainParams& p) { return p.comp.style; },
        [](ChainParams& p, int index) { p.comp.style = index; });
    comp_.addItem(compStyleItem_, 190);
    addBoundKnobs(*this, comp_,
                  {{"Threshold", "comp.thresholdDb", -60, 0, 0.5, " dB", kNoSkew, 1, false, kKnobWidth, ""},
                   {"Ratio", "comp.ratio", 1, 20, 0.1, ":1", 4, 1, false, kKnobWidth, ""},
                   {"Attack", "comp.attackMs", 0.05, 200, 0.05, " ms", 10, 1, false, kKnobWidth, ""},
                   {"Release", "comp.releaseMs", 5, 2000, 1, " ms", 150, 0, false, kKnobWidth, ""},
                   {"Knee", "comp.kneeDb", 0, 24, 0.5, " dB", kNoSkew, 1, false, kKnobWidth, ""},
                   {"Makeup", "comp.makeupDb", -12, 24, 0.1, " dB", kNoSkew, 1, false, kKnobWidth, ""}},
                  knobs_);
    bindToggle(autoMakeup_, "comp.autoMakeup");
    comp_.addItem(autoMakeupItem_, 130);
    // Unlike the other sections, the compressor's meter is an item in the row, because the side
    // slot holds the curve.
    comp_.addItem(compMeter_, kMeterWidth);
    comp_.setSideComponent(compCurve_, kCurveWidth);
}

void DynamicsPage::buildLeveler() {
    bindToggle(leveler_.activeSwitch(), "leveler.enabled");
    addBoundKnobs(*this, leveler_,
                  {{"Zielpegel", "leveler.targetDb", -40, -6, 0.5, " dB", kNoSkew, 1, false, kKnobWidth, ""},
                   {"Max. Korrektur", "leveler.maxGainDb", 0, 18, 0.5, " dB", kNoSkew, 1, false, 110, ""}},
                  knobs_);
}

void DynamicsPage::buildLimiter() {
    bindToggle(limiter_.activeSwitch(), "limiter.enabled");
    addBoundKnobs(
        *this, limiter_,
        {{"Obergrenze", "limiter.ceilingDb", -12, 0, 0.1, " dBFS", kNoSkew, 1, false, kKnobWidth, ""},
         {"Release", "limiter.releaseMs", 5, 1000, 1, " ms", 80, 0, false, kKnobWidth, ""},
         {"Lookahead", "limiter.lookaheadMs", 0.1, 5, 0.1, " ms", kNoSkew, 1, false, kKnobWidth, ""}},
        knobs_);
    limiter_.setSideComponent(limiterMeter_, kMeterWidth);
}

void DynamicsPage::refresh() {
    const ChainMeters& meters = state().engine().meters();
    // Gate and limiter values are passed on as reported; only the compressor needs the sign flip
    // below.
    gateMeter_.setReduction(meters.gateGainDb.load());
    deEsserMeter_.setReduction(meters.deEsserReductionDb.load());
    // The chain reports the compressor's reduction as a positive number.
    compMeter_.setReduction(-meters.compReductionDb.load());
    limiterMeter_.setReduction(meters.limiterGainDb.load());
    // Every meter is repainted on each refresh, whether its value changed or not; the curve
    // follows.
    for (LevelMeter* meter : {&gateMeter_, &deEsserMeter_, &compMeter_, &limiterMeter_}) meter->repaint();
    updateCompCurve();
}

void DynamicsPage::updateCompCurve() {
    // The curve shows the compressor settings after macros are applied, not the raw stored ones,
    // so a macro that moves a compressor setting also moves the curve.
    const ChainParams effective = applyMacros(state().params(), macroValues(state().params()));
    compCurve_.setParams(effective.comp);
    const ChainMeters& meters = state().engine().meters();
    const float outputRms = meters.outputRms.load();
    float inputLevelDb = kNoInputDb;
    // Zero output is tested before gainToDb is called; zero output, or output at or below -90 dB,
    // leaves the marker at kNoInputDb.
    if (outputRms > 0.0f && gainToDb(outputRms) > kNoInputDb) {
        const float inputRms = meters.inputRms.load();
        // The squared input RMS is passed as power, with a floor of 1e-9. The effective input gain
        // and a fixed 3 dB are added, so raising the input gain by 6 dB moves the marker level by
        // 6 dB.
        inputLevelDb =
            powerToDb(inputRms * inputRms, 1e-9f) + effective.input.gainDb + 3.0f;
    }
    compCurve_.setInputLevel(inputLevelDb);
    compCurve_.repaint();
}

int DynamicsPage::contentHeightFor(int width) {
    // One column is forced here (columns = 1), so this page never splits into two columns,
    // whatever the width.
    return layoutSections({&comp_, &gate_, &deEsser_, &limiter_, &leveler_}, width, kTop, 1);
}

}  // namespace vmp::ui
