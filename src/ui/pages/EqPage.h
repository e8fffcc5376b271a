#pragma once

#include <vector>

#include "ui/Page.h"
#include "ui/controls/Knob.h"
#include "ui/controls/LabeledControl.h"
#include "ui/controls/Section.h"
#include "ui/pages/EffectPageLayout.h"
#include "ui/views/EqCurveEditor.h"

namespace vmp::ui {

// The ten-band equaliser on its curve editor with the selected band's
// controls, an undo history of equaliser states and the high-pass filter.
// Message thread only.
class EqPage : public Page {
  public:
    static constexpr int kMaxHistory = 100;

    explicit EqPage(AppState& state);

    void refresh() override;
    void syncFromParams() override;
    int contentHeightFor(int width) override;

    // Clamped to 0 … 9; the band controls then show this band.
    void selectBand(int index);
    int selectedBand() const { return selected_; }
    // Records the current equaliser unless it equals the entry at the index.
    void pushEqSnapshot();
    void undo();
    void redo();
    void resetEq();

    int historySize() const { return static_cast<int>(history_.size()); }
    int historyIndex() const { return index_; }

    // For tests: the controls as the user reaches them.
    EqCurveEditor& editor() { return editor_; }
    juce::ToggleButton& spectrumToggle() { return spectrumToggle_; }
    juce::TextButton& undoButton() { return undo_; }
    juce::TextButton& redoButton() { return redo_; }
    juce::TextButton& resetButton() { return reset_; }
    juce::ToggleButton& bandActiveButton() { return bandActive_; }
    juce::ComboBox& bandTypeBox() { return bandType_; }
    Knob& freqKnob() { return freq_; }
    Knob& gainKnob() { return gain_; }
    Knob& qKnob() { return q_; }
    Knob& highPassFreqKnob() { return highPassFreq_; }
    juce::ComboBox& slopeBox() { return slope_; }
    Section& eqSection() { return eqSection_; }
    Section& bandSection() { return bandSection_; }
    Section& highPassSection() { return highPassSection_; }

  private:
    void buildEqSection();
    void buildBandSection();
    void buildHighPassSection();
    void bindBandKnob(Knob& knob, float EqBand::*member);
    void layoutEqSection();
    void restoreSnapshot(int index);
    EqBand& selectedIn(ChainParams& params) const;
    const EqBand& selectedIn(const ChainParams& params) const;

    Section eqSection_;
    EqCurveEditor editor_;
    juce::ToggleButton spectrumToggle_{"Spektrum zeigen"};
    juce::TextButton undo_;
    juce::TextButton redo_{"Wiederherstellen"};
    juce::TextButton reset_;

    Section bandSection_{"Band 1"};
    juce::ToggleButton bandActive_{"Aktiv"};
    LabeledControl bandActiveItem_{"Band", bandActive_};
    juce::ComboBox bandType_;
    LabeledControl bandTypeItem_{"Filtertyp", bandType_};
    Knob freq_{"Frequenz", 20, 20000, 1, {}, 1000, 0, true};
    Knob gain_{"Gain", -18, 18, 0.1, " dB", kNoSkew, 1};
    Knob q_{"Q", 0.1, 18, 0.01, {}, 1.0, 2};

    Section highPassSection_;
    Knob highPassFreq_{"Frequenz", 20, 400, 1, {}, 100, 0, true};
    juce::ComboBox slope_;
    LabeledControl slopeItem_{"Flankensteilheit", slope_};

    int selected_ = 0;
    bool showSpectrum_ = true;
    std::vector<ChainParams::Eq> history_;
    int index_ = -1;
};

}  // namespace vmp::ui
