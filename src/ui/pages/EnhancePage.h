/*
 * Declares the enhancement page: four sections and a spectrum view. The noise panel's engine box,
 * strength buttons, hint and meter are direct members placed by layoutNoise(). The page overrides
 * refresh, syncFromParams and contentHeightFor; the private methods are build and layout helpers.
 */
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "ui/Page.h"
#include "ui/controls/Knob.h"
#include "ui/controls/LabeledControl.h"
#include "ui/controls/LevelMeter.h"
#include "ui/controls/Section.h"
#include "ui/views/SpectrumView.h"

namespace vmp::ui {

// Noise suppression, hum filter, studio enhancer and the voice features'
// status over the live spectrum. Message thread only.
class EnhancePage : public Page {
  public:
    // Number of noise levels, 0 to 3; it sizes both the button array and the name table.
    static constexpr int kStrengthCount = 4;

    explicit EnhancePage(AppState& state);

    void refresh() override;
    void syncFromParams() override;
    int contentHeightFor(int width) override;

    // For tests: the controls as the user reaches them.
    juce::ComboBox& engineBox() { return engine_; }
    // level must be in 0..kStrengthCount - 1, because std::array's operator[] does no range check.
    juce::TextButton& strengthButton(int level) { return strength_[static_cast<std::size_t>(level)]; }
    const juce::Label& hintLabel() const { return hint_; }
    juce::ComboBox& mainsBox() { return mains_; }
    Knob& harmonicsKnob() { return harmonics_; }
    juce::ComboBox& saturationTypeBox() { return satType_; }
    const std::vector<std::unique_ptr<Knob>>& knobs() const { return knobs_; }
    Section& noiseSection() { return noise_; }
    Section& humSection() { return hum_; }
    Section& enhancerSection() { return enhancer_; }
    Section& statusSection() { return status_; }
    const SpectrumView& spectrumView() const { return spectrumView_; }

  private:
    void buildNoise();
    void buildHum();
    void buildEnhancer();
    void buildStatus();
    void layoutNoise();
    juce::String hintText(int level, bool ai, bool aiUsable) const;

    Section noise_;
    juce::ComboBox engine_;
    // Each button's index equals the noise level it sets.
    std::array<juce::TextButton, kStrengthCount> strength_;
    juce::Label hint_;
    LevelMeter noiseMeter_{"Absenkung", true};

    Section hum_;
    juce::ComboBox mains_;
    LabeledControl mainsItem_{"Netzfrequenz", mains_};
    // Range 1–6 in whole steps; written by its own handler rather than a binding.
    Knob harmonics_{"Oberwellen", 1, 6, 1};

    Section enhancer_;
    juce::ComboBox satType_;
    // Built in the constructor's initializer list with a converted caption, after satType_, which
    // it wraps.
    LabeledControl satTypeItem_;

    Section status_;
    juce::Label statusText_;

    SpectrumView spectrumView_;
    // Owns the six enhancer knobs.
    std::vector<std::unique_ptr<Knob>> knobs_;
};

}  // namespace vmp::ui
