/*
 * Declares the dynamics page: five Section members, each followed by the controls placed in it,
 * plus one vector that owns every knob created for all sections. Only refresh() and
 * contentHeightFor() override Page; the build helpers run once from the constructor.
 */
#pragma once

#include <memory>
#include <vector>

#include "ui/Page.h"
#include "ui/controls/Knob.h"
#include "ui/controls/LabeledControl.h"
#include "ui/controls/LevelMeter.h"
#include "ui/controls/Section.h"
#include "ui/views/CompCurveView.h"

namespace vmp::ui {

// Gate, de-esser, compressor, vocal leveler and limiter with their
// gain-reduction meters and the compressor's curve. Message thread only.
class DynamicsPage : public Page {
  public:
    explicit DynamicsPage(AppState& state);

    void refresh() override;
    int contentHeightFor(int width) override;

    // For tests: the controls as the user reaches them.
    juce::ComboBox& gateModeBox() { return gateMode_; }
    juce::ComboBox& deEsserModeBox() { return deEsserMode_; }
    juce::ComboBox& compStyleBox() { return compStyle_; }
    juce::ToggleButton& autoMakeupButton() { return autoMakeup_; }
    // Knobs of all sections in creation order: gate, de-esser, compressor, leveler, limiter.
    const std::vector<std::unique_ptr<Knob>>& knobs() const { return knobs_; }
    Section& gateSection() { return gate_; }
    Section& deEsserSection() { return deEsser_; }
    Section& compSection() { return comp_; }
    Section& levelerSection() { return leveler_; }
    Section& limiterSection() { return limiter_; }
    const LevelMeter& gateMeter() const { return gateMeter_; }
    const LevelMeter& compMeter() const { return compMeter_; }
    const CompCurveView& compCurve() const { return compCurve_; }

  private:
    void buildGate();
    void buildDeEsser();
    void buildComp();
    void buildLeveler();
    void buildLimiter();
    void updateCompCurve();

    Section gate_;
    juce::ComboBox gateMode_;
    // Declared after the box it wraps, so the box is constructed before this control is.
    LabeledControl gateModeItem_{"Modus", gateMode_};
    LevelMeter gateMeter_{{}, true};

    Section deEsser_;
    juce::ComboBox deEsserMode_;
    LabeledControl deEsserModeItem_{"Modus", deEsserMode_};
    LevelMeter deEsserMeter_{{}, true};

    Section comp_;
    juce::ComboBox compStyle_;
    LabeledControl compStyleItem_{"Klangcharakter", compStyle_};
    juce::ToggleButton autoMakeup_{"Automatisch"};
    LabeledControl autoMakeupItem_{"Makeup", autoMakeup_};
    LevelMeter compMeter_{{}, true};
    // Side component of the compressor section; updateCompCurve() feeds it the effective
    // compressor parameters and an input level.
    CompCurveView compCurve_;

    Section leveler_;
    Section limiter_;
    LevelMeter limiterMeter_{{}, true};

    // Owns every knob of the page; the sections receive them by reference through addItem.
    std::vector<std::unique_ptr<Knob>> knobs_;
};

}  // namespace vmp::ui
