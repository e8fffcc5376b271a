/*
 * Builds the EQ page. It has a graphical band editor with a spectrum toggle and undo, redo and
 * reset buttons, a section of controls that edit whichever band is selected, and a high-pass
 * section. The band controls reach their band through selectedIn(), so changing selected_
 * retargets all of them, and selectBand() then resyncs. Each finished edit calls pushEqSnapshot(),
 * which keeps a linear history of EQ states that undo() and redo() walk. The constructor seeds
 * that history with the starting EQ.
 */
#include "ui/pages/EqPage.h"

#include <algorithm>

namespace vmp::ui {
namespace {

constexpr int kMargin = 20;
constexpr int kGap = 16;
constexpr int kEqSectionHeight = 508;
constexpr int kInner = 16;
constexpr int kTitleBlock = 40;
constexpr int kDescriptionBlock = 38;
constexpr int kBottomFree = 12;
constexpr int kEditorHeight = 380;
constexpr int kRowGap = 12;
constexpr int kRowHeight = 32;
constexpr int kButtonGap = 8;
constexpr int kBandKnobWidth = 96;

}  // namespace

EqPage::EqPage(AppState& state)
    : Page(state),
      eqSection_(
          "Parametrischer Equalizer",
          juce::String::fromUTF8("Punkte ziehen: Frequenz/Gain · Mausrad: Bandbreite (Q) · Doppelklick: "
                                 "Band an/aus · Rechtsklick: Filtertyp"),
          true),
      editor_(state, spectrum()),
      highPassSection_("Hochpass",
                       juce::String::fromUTF8("Entfernt Trittschall, Rumpeln und Pop-Bässe unterhalb "
                                              "der Stimme."),
                       true) {
    buildEqSection();
    buildBandSection();
    buildHighPassSection();
    parametersChanged();
    // Seeds the history with the starting EQ, so the first edit can be undone back to it.
    pushEqSnapshot();
    // Starts on band 0, which also resyncs the band controls against that band.
    selectBand(0);
}

void EqPage::buildEqSection() {
    bindToggle(eqSection_.activeSwitch(), "eq.enabled");
    editor_.setShowSpectrum(showSpectrum_);
    editor_.onBandSelected = [this](int band) { selectBand(band); };
    // Edits made in the editor reach the history through this callback.
    editor_.onBandChanged = [this] { pushEqSnapshot(); };
    spectrumToggle_.setToggleState(showSpectrum_, juce::dontSendNotification);
    // The flag is kept so that refresh() can skip the spectrum work while it is hidden.
    spectrumToggle_.onClick = [this] {
        showSpectrum_ = spectrumToggle_.getToggleState();
        editor_.setShowSpectrum(showSpectrum_);
        editor_.repaint();
    };
    undo_.setButtonText(juce::String::fromUTF8("Rückgängig"));
    reset_.setButtonText(juce::String::fromUTF8("EQ zurücksetzen"));
    undo_.onClick = [this] { undo(); };
    redo_.onClick = [this] { redo(); };
    reset_.onClick = [this] { resetEq(); };
    for (juce::Component* child :
         std::initializer_list<juce::Component*>{&editor_, &spectrumToggle_, &undo_, &redo_, &reset_})
        eqSection_.addAndMakeVisible(child);
    content().addAndMakeVisible(eqSection_);
}

void EqPage::buildBandSection() {
    // Reads and writes the enabled flag of whichever band is selected when the control fires.
    bindToggle(
        bandActive_, [this](const ChainParams& p) { return selectedIn(p).enabled; },
        [this](ChainParams& p, bool on) { selectedIn(p).enabled = on; });
    bandSection_.addItem(bandActiveItem_, 90);

    addComboItems(bandType_, {"Glocke (Bell)", "Low-Shelf", "High-Shelf", "Hochpass", "Tiefpass", "Bandpass",
                              "Kerbfilter (Notch)"});
    bindCombo(
        bandType_,
        [this](const ChainParams& p) { return selectedIn(p).type; },
        [this](ChainParams& p, int index) {
            selectedIn(p).type = index;
            // Choosing a type also switches the band on.
            selectedIn(p).enabled = true;
        });
    // Wraps the handler that bindCombo installed, so the edit is applied before the snapshot is
    // taken; this must stay after bindCombo.
    auto bindingChange = bandType_.onChange;
    bandType_.onChange = [this, bindingChange] {
        bindingChange();
        pushEqSnapshot();
    };
    bandSection_.addItem(bandTypeItem_, 190);

    bindBandKnob(freq_, &EqBand::freq);
    bindBandKnob(gain_, &EqBand::gainDb);
    bindBandKnob(q_, &EqBand::q);
    content().addAndMakeVisible(bandSection_);
}

void EqPage::bindBandKnob(Knob& knob, float EqBand::*member) {
    // member picks the field, for example &EqBand::gainDb for the gain knob; the slider value is
    // narrowed to float.
    bindSlider(
        knob.slider(), [this, member](const ChainParams& p) { return selectedIn(p).*member; },
        [this, member](ChainParams& p, double value) { selectedIn(p).*member = static_cast<float>(value); });
    // Typed values stay out of the history; only a finished drag is one step.
    knob.slider().onDragEnd = [this] { pushEqSnapshot(); };
    bandSection_.addItem(knob, kBandKnobWidth);
}

void EqPage::buildHighPassSection() {
    bindToggle(highPassSection_.activeSwitch(), "highPass.enabled");
    bindSlider(highPassFreq_.slider(), "highPass.freq");
    highPassSection_.addItem(highPassFreq_, kBandKnobWidth);
    addComboItems(slope_, {"12 dB/Oktave", "24 dB/Oktave"});
    // The stored slope counts the filter's orders: 1 or 2.
    bindCombo(
        slope_, [](const ChainParams& p) { return p.highPass.slope - 1; },
        [](ChainParams& p, int index) { p.highPass.slope = index + 1; });
    highPassSection_.addItem(slopeItem_, 170);
    content().addAndMakeVisible(highPassSection_);
}

EqBand& EqPage::selectedIn(ChainParams& params) const {
    // selected_ only changes through selectBand(), which clamps it, so the index stays within the
    // band array.
    return params.eq.band[static_cast<std::size_t>(selected_)];
}

const EqBand& EqPage::selectedIn(const ChainParams& params) const {
    return params.eq.band[static_cast<std::size_t>(selected_)];
}

void EqPage::selectBand(int index) {
    // Example: -1 gives 0, and kEqBandCount gives the last band.
    selected_ = std::clamp(index, 0, kEqBandCount - 1);
    editor_.setSelectedBand(selected_);
    parametersChanged();
    repaint();
}

void EqPage::syncFromParams() {
    // The gain knob is greyed out for band types that bandTypeHasGain rejects.
    gain_.setEnabled(bandTypeHasGain(selectedIn(state().params()).type));
    // Undo needs an earlier snapshot and redo needs a later one.
    undo_.setEnabled(index_ > 0);
    redo_.setEnabled(index_ + 1 < historySize());
    editor_.repaint();
}

void EqPage::pushEqSnapshot() {
    const ChainParams::Eq& current = state().params().eq;
    // An EQ equal to the current snapshot is not recorded again, so a drag that ends where it
    // started adds no step.
    if (index_ >= 0 && history_[static_cast<std::size_t>(index_)] == current) return;
    // Drops the redo tail: with 5 entries and index_ 2, the history shrinks to 3 entries before
    // the push; with index_ -1 it empties.
    history_.resize(std::min(history_.size(), static_cast<std::size_t>(index_ + 1)));
    history_.push_back(current);
    // At the cap the oldest entry is dropped, and index_ below still lands on the new last entry.
    if (historySize() > kMaxHistory) history_.erase(history_.begin());
    index_ = historySize() - 1;
    syncFromParams();
}

void EqPage::undo() {
    if (index_ > 0) restoreSnapshot(index_ - 1);
}

void EqPage::redo() {
    if (index_ + 1 < historySize()) restoreSnapshot(index_ + 1);
}

void EqPage::restoreSnapshot(int index) {
    // index_ moves and no snapshot is pushed, so the restored state is not recorded as a new step.
    index_ = index;
    // Copied into a local before editParams, which captures it by reference.
    const ChainParams::Eq snapshot = history_[static_cast<std::size_t>(index)];
    state().editParams([&snapshot](ChainParams& p) { p.eq = snapshot; });
}

void EqPage::resetEq() {
    const ChainParams::Eq defaults = defaultChainParams().eq;
    state().editParams([&defaults](ChainParams& p) { p.eq = defaults; });
    // Pushed so that a reset can itself be undone.
    pushEqSnapshot();
}

void EqPage::refresh() {
    // No analyser update while the spectrum is hidden.
    if (!showSpectrum_) return;
    spectrum().update(state().engine());
    editor_.repaint();
}

int EqPage::contentHeightFor(int width) {
    eqSection_.setBounds(kMargin, kMargin, width - 2 * kMargin, kEqSectionHeight);
    layoutEqSection();
    // The band and high-pass sections flow below the fixed 508 px EQ block; the flow's result is
    // the page height.
    return layoutSections({&bandSection_, &highPassSection_}, width, kMargin + kEqSectionHeight + kGap, 0);
}

void EqPage::layoutEqSection() {
    auto area = eqSection_.getLocalBounds();
    area.removeFromTop(kTitleBlock);
    area.removeFromTop(kDescriptionBlock);
    area.removeFromBottom(kBottomFree);
    area = area.withTrimmedLeft(kInner).withWidth(std::max(eqSection_.getWidth() - 2 * kInner, 0));
    editor_.setBounds(area.removeFromTop(kEditorHeight));
    area.removeFromTop(kRowGap);
    auto row = area.removeFromTop(kRowHeight);
    // Widths are 190, 130, 150 and 160 px; the toggle sits directly against undo, and the buttons
    // are 8 px apart.
    spectrumToggle_.setBounds(row.removeFromLeft(190));
    undo_.setBounds(row.removeFromLeft(130));
    row.removeFromLeft(kButtonGap);
    redo_.setBounds(row.removeFromLeft(150));
    row.removeFromLeft(kButtonGap);
    reset_.setBounds(row.removeFromLeft(160));
}

}  // namespace vmp::ui
