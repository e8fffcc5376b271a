/*
 * Builds the enhancement page. It has a noise panel laid out by hand (engine box, four strength
 * buttons, a hint label and a reduction meter), hum and enhancer sections placed by the shared
 * column flow, a status text and a live spectrum. The engine box, strength buttons and harmonics
 * knob write parameters through their own handlers and are set back in syncFromParams(); the other
 * controls use the Page bindings. refresh() polls the noise meter and the spectrum.
 * contentHeightFor() places everything from top to bottom and calls layoutNoise() for the panel's
 * children.
 */
#include "ui/pages/EnhancePage.h"

#include <algorithm>
#include <cmath>

#include "engine/AudioEngine.h"
#include "i18n/Utf8.h"
#include "ui/look/Palette.h"
#include "ui/pages/EffectPageLayout.h"

namespace vmp::ui {
namespace {

constexpr int kKnobWidth = 84;
constexpr int kMargin = 20;
constexpr int kGap = 16;
constexpr int kNoiseHeight = 260;
constexpr int kStatusHeight = 180;
constexpr int kSpectrumHeight = 220;
constexpr int kInner = 16;
constexpr int kTitleBlock = 40;
constexpr int kDescriptionBlock = 38;
constexpr int kBottomFree = 12;
constexpr int kMeterWidth = 44;
constexpr int kComboWidth = 520;
constexpr int kComboHeight = 30;
constexpr int kRowGap = 8;
constexpr int kButtonHeight = 36;
constexpr int kButtonWidth = 140;
// Midpoint between 50 and 60 Hz; a stored base frequency of 55 or more shows as the 60 Hz item.
constexpr int kHumThresholdHz = 55;
// Rate the AI engine needs; syncFromParams() treats any input rate more than 1 Hz away from it as
// unusable.
constexpr double kAiSampleRate = 48000.0;


// Indexed by noise level 0–3, one name per strength button.
const char* const kStrengthNames[EnhancePage::kStrengthCount] = {"Aus", "Leicht", "Ausgeglichen", "Stark"};

// Texts for levels 1, 2 and 3 while the AI is usable; hintText() indexes them by level - 1.
const char* const kAiTexts[] = {
    "KI · Leicht: entfernt Geräusche, lässt etwas Raumklang drin. Zusätzliche Latenz ca. 20 ms.",
    "KI · Ausgeglichen: entfernt Tastatur, Lüfter und Hintergrund; Pausen ohne Sprache werden zusätzlich um "
    "30 dB abgesenkt. Zusätzliche Latenz ca. 20 ms.",
    "KI · Stark: maximale Unterdrückung – KI + klassischer Filter, Pausen komplett stumm. Kann sehr leise "
    "Silben "
    "und Atmer dämpfen. Zusätzliche Latenz ca. 31 ms.",
};

}  // namespace

EnhancePage::EnhancePage(AppState& state)
    : Page(state),
      noise_(utf8("Rauschunterdrückung"),
             utf8("Entfernt Lüfter, Rauschen und Umgebungsgeräusche – lokal und in Echtzeit, ohne Cloud.")),
      hum_("Brummfilter",
           "Entfernt elektrisches Brummen (50 Hz in Europa, 60 Hz in Nordamerika) samt Oberwellen.", true),
      enhancer_("Studio-Enhancer",
                utf8("Präsenz, Wärme, Bass, Brillanz, Obertöne und sanfte Sättigung – sparsam eingesetzt am "
                     "wirkungsvollsten."),
                true),
      satTypeItem_(utf8("Sättigungsart"), satType_),
      status_("Status der Sprachfunktionen"),
      spectrumView_(spectrum()) {
    // The noise section gets no items; its children are placed by layoutNoise().
    buildNoise();
    buildHum();
    buildEnhancer();
    buildStatus();
    spectrumView_.setShowOriginal(true);
    content().addAndMakeVisible(spectrumView_);
    parametersChanged();
}

void EnhancePage::buildNoise() {
    addComboItems(engine_, {"KI (RNNoise) – beste Wirkung gegen Tastatur & Hintergrund",
                            "Klassisch (DSP) – geringere Latenz"});
    // Handled by hand instead of bindCombo: id 1 stores engine 1 (AI) and id 2 stores 0 (classic).
    engine_.onChange = [this] {
        const int id = engine_.getSelectedId();
        // Id 0 means nothing is selected, and the parameters are left untouched.
        if (id < 1) return;
        state().editParams([id](ChainParams& p) { p.noise.engine = id == 1 ? 1 : 0; });
    };
    noise_.addAndMakeVisible(engine_);
    for (int level = 0; level < kStrengthCount; ++level) {
        auto& button = strengthButton(level);
        button.setButtonText(kStrengthNames[level]);
        // Each button writes its own level; the toggled look is set later in syncFromParams().
        button.onClick = [this, level] {
            state().editParams([level](ChainParams& p) { p.noise.level = level; });
        };
        noise_.addAndMakeVisible(button);
    }
    hint_.setFont(uiFont(13.0f));
    hint_.setJustificationType(juce::Justification::topLeft);
    noise_.addAndMakeVisible(hint_);
    noise_.addAndMakeVisible(noiseMeter_);
    content().addAndMakeVisible(noise_);
}

void EnhancePage::buildHum() {
    bindToggle(hum_.activeSwitch(), "hum.enabled");
    addComboItems(mains_, {"50 Hz (Europa)", "60 Hz (Nordamerika)"});
    bindCombo(
        mains_, [](const ChainParams& p) { return p.hum.baseFreq >= kHumThresholdHz ? 1 : 0; },
        [](ChainParams& p, int index) { p.hum.baseFreq = index == 1 ? 60.0f : 50.0f; });
    hum_.addItem(mainsItem_, 190);
    // Not a plain binding: the field is an integer and the knob value is cut, not rounded.
    harmonics_.slider().onValueChange = [this] {
        // With the knob's step of 1 over 1–6 the value is normally whole; a stray 2.9 would store
        // 2.
        const int harmonics = static_cast<int>(harmonics_.slider().getValue());
        state().editParams([harmonics](ChainParams& p) { p.hum.harmonics = harmonics; });
    };
    hum_.addItem(harmonics_, kKnobWidth);
    content().addAndMakeVisible(hum_);
}

void EnhancePage::buildEnhancer() {
    bindToggle(enhancer_.activeSwitch(), "enhancer.enabled");
    addBoundKnobs(*this, enhancer_,
                  {{"Präsenz", "enhancer.presenceDb", -12, 12, 0.1, " dB", kNoSkew, 1, false, kKnobWidth, ""},
                   {"Wärme", "enhancer.warmthDb", -12, 12, 0.1, " dB", kNoSkew, 1, false, kKnobWidth, ""},
                   {"Bass", "enhancer.bassDb", -12, 12, 0.1, " dB", kNoSkew, 1, false, kKnobWidth, ""},
                   {"Brillanz", "enhancer.airDb", -12, 12, 0.1, " dB", kNoSkew, 1, false, kKnobWidth, ""},
                   {"Exciter", "enhancer.exciter", 0, 1, 0.01, "", kNoSkew, 2, false, kKnobWidth, ""},
                   {"Sättigung", "enhancer.saturation", 0, 1, 0.01, "", kNoSkew, 2, false, kKnobWidth, ""}},
                  knobs_);
    addComboItems(satType_, {"Röhre (warm)", "Band (weich)"});
    // Box index equals the stored satType, 0 and 1 in item order.
    bindCombo(
        satType_, [](const ChainParams& p) { return p.enhancer.satType; },
        [](ChainParams& p, int index) { p.enhancer.satType = index; });
    enhancer_.addItem(satTypeItem_, 150);
    content().addAndMakeVisible(enhancer_);
}

void EnhancePage::buildStatus() {
    // Each line is its own dictionary entry.
    statusText_.setText(
        utf8(
            "Verfügbar (lokal, Echtzeit, ohne Cloud):  KI-Rauschunterdrückung RNNoise (neuronales Netz von "
            "Xiph.Org) mit Sprach-Isolation, klassischer Wiener-Filter, Sprachaktivierung mit Klickfilter "
            "(Kompressor & Dynamik), Auto-Pegel, Brummfilter.\n"
            "Tipp für maximale Ruhe:  KI · Stark + Sprachaktivierung. Zwischen deinen Sätzen ist das Mikro "
            "dann "
            "komplett stumm; während du sprichst, entfernt die KI Tastatur und Hintergrund.\n"
            "Die KI arbeitet nur mit 48 kHz – bei anderen Abtastraten wird automatisch der klassische Filter "
            "verwendet.\n"
            "Geplant:  Raumhall-Reduktion und Echounterdrückung (WebRTC AEC3) – siehe docs/ROADMAP.md."),
        juce::dontSendNotification);
    statusText_.setFont(uiFont(13.0f));
    statusText_.setJustificationType(juce::Justification::topLeft);
    statusText_.setColour(juce::Label::textColourId, palette().textDim);
    status_.addAndMakeVisible(statusText_);
    content().addAndMakeVisible(status_);
}

void EnhancePage::refresh() {
    noiseMeter_.setReduction(state().engine().meters().noiseReductionDb.load());
    noiseMeter_.repaint();
    // spectrum() is the Page's shared analyser, the same one spectrumView_ was given at
    // construction.
    spectrum().update(state().engine());
    spectrumView_.repaint();
}

void EnhancePage::syncFromParams() {
    // The strength buttons, the hint and the warning follow the macro-applied parameters, while
    // the engine box below shows the stored choice.
    const ChainParams effective = applyMacros(state().params(), macroValues(state().params()));
    const int level = effective.noise.level;
    for (int k = 0; k < kStrengthCount; ++k)
        strengthButton(k).setToggleState(level == k, juce::dontSendNotification);
    // Id 1 for AI and 2 for classic, mirroring the engine box's onChange.
    engine_.setSelectedId(state().params().noise.engine == 1 ? 1 : 2, juce::dontSendNotification);

    const bool ai = effective.noise.engine == 1;
    // Example: an input at 44100 Hz makes aiUsable false even with the AI engine chosen, so the
    // hint shows the classic text with a notice in front.
    const bool aiUsable = ai && std::abs(state().engine().inputSampleRate() - kAiSampleRate) < 1.0;
    hint_.setText(hintText(level, ai, aiUsable), juce::dontSendNotification);
    // Warning colour for the strong level, or for an AI choice that cannot run.
    const bool warn = level == 3 || (ai && !aiUsable);
    hint_.setColour(juce::Label::textColourId, warn ? palette().warn : palette().textDim);

    // Taken from the stored params without notification, so the knob's onValueChange does not
    // write the value back.
    harmonics_.slider().setValue(state().params().hum.harmonics, juce::dontSendNotification);
}

juce::String EnhancePage::hintText(int level, bool ai, bool aiUsable) const {
    if (level <= 0) return utf8("Aus: keine Rauschunterdrückung, keine zusätzliche Latenz.");
    // Levels above 3 are clamped to 3: level 2 picks index 1, and level 5 would pick index 2.
    if (aiUsable) return utf8(kAiTexts[std::min(level, kStrengthCount - 1) - 1]);
    const juce::String prefix =
        ai ? utf8(
                 "Hinweis: Das Mikrofon läuft nicht mit 48 kHz – die KI ist nicht verfügbar, es wird der "
                 "klassische Filter verwendet (Einstellungen > Abtastrate 48000 Hz). ")
           : juce::String();
    // Only level 3 gets the strong classic text; levels 1 and 2 get the latency text.
    return prefix + (level == 3 ? utf8("Klassisch · Stark: bis -42 dB, kann die Stimme leicht \"wässrig\" "
                                       "klingen lassen.")
                                : utf8("Klassisch: zusätzliche Latenz ca. 10,7 ms."));
}

int EnhancePage::contentHeightFor(int width) {
    // width - 40 leaves the 20 px margin on both sides; the noise panel is laid out before the
    // sections below it.
    noise_.setBounds(kMargin, kMargin, width - 40, kNoiseHeight);
    layoutNoise();
    // Columns 0 lets the flow choose one column below 1151 px and two from there on; the returned
    // value is the top of the status block. Width 1000, for example, starts the flow at 296 px.
    const int u = layoutSections({&hum_, &enhancer_}, width, kMargin + kNoiseHeight + kGap, 0);
    status_.setBounds(kMargin, u, width - 40, kStatusHeight);
    // The text width is clamped at 0, so a very narrow page gives an empty box rather than a
    // negative one.
    statusText_.setBounds(kInner, kTitleBlock, std::max(status_.getWidth() - 2 * kInner, 0),
                          status_.getHeight() - kTitleBlock - kBottomFree);
    spectrumView_.setBounds(kMargin, u + kStatusHeight + kGap, width - 40, kSpectrumHeight);
    // Total height is the spectrum's bottom plus a bottom margin.
    return spectrumView_.getBottom() + kMargin;
}

void EnhancePage::layoutNoise() {
    // Removes 40 px of title from the top and 12 px from the bottom, then 38 px for the
    // description.
    auto area = noise_.getLocalBounds().withTrimmedTop(kTitleBlock).withTrimmedBottom(kBottomFree);
    area.removeFromTop(kDescriptionBlock);
    // Inset by 16 px on the left; the width is clamped at 0 for panels narrower than both insets.
    area = area.withTrimmedLeft(kInner).withWidth(std::max(noise_.getWidth() - 2 * kInner, 0));
    // The meter takes the rightmost 44 px first; the combo and hint widths are measured from what
    // remains.
    noiseMeter_.setBounds(area.removeFromRight(kMeterWidth));
    const int f = area.getWidth();
    // The engine box is at most 520 px wide and always 20 px narrower than the remaining area.
    engine_.setBounds(area.removeFromTop(kComboHeight).withWidth(std::max(std::min(f - 20, kComboWidth), 0)));
    area.removeFromTop(kRowGap);
    auto row = area.removeFromTop(kButtonHeight);
    // Four 140 px buttons with 8 px gaps need 584 px; on a shorter row removeFromLeft gives the
    // later buttons less width, down to zero.
    for (auto& button : strength_) {
        button.setBounds(row.removeFromLeft(kButtonWidth));
        row.removeFromLeft(kRowGap);
    }
    area.removeFromTop(kRowGap);
    // The hint fills the space left below the buttons, 20 px narrower than the row.
    hint_.setBounds(area.withWidth(std::max(f - 20, 0)));
}

}  // namespace vmp::ui
