#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

#include "chain/ChainParams.h"

namespace vmp {
class AppState;
}

namespace vmp::ui {

class SpectrumAnalysis;

// Bell and the two shelves use their gain; the other types sit on 0 dB and
// keep their gain untouched.
bool bandTypeHasGain(int type);

// The equaliser's total response with its ten band points: drag for
// frequency and gain, wheel for Q, double click for on/off, right click for
// the filter type. Every change goes through AppState::editParams, so the
// engine and every bound control follow. Message thread only.
class EqCurveEditor : public juce::Component {
  public:
    static constexpr int kTypeItemCount = 7;  // menu ids 1 … 7: type + 1
    static constexpr int kToggleItem = 100;
    static constexpr int kResetGainItem = 101;

    EqCurveEditor(AppState& state, const SpectrumAnalysis& analysis);

    int selectedBand() const { return selected_; }
    // Clamped to 0 … 9.
    void setSelectedBand(int index);
    // Shows the analysis' processed spectrum behind the curve.
    void setShowSpectrum(bool show);
    bool isDragging() const { return dragging_; }

    // The band point nearest to position within 14 px (the lower index on a
    // tie), or -1.
    int bandAt(juce::Point<float> position) const;
    juce::Point<float> bandPoint(int band) const;

    // The right-click menu of one band.
    juce::PopupMenu bandMenu(int band) const;
    // Applies a chosen menu id (0 or less: nothing chosen).
    void applyMenuChoice(int band, int itemId);

    std::function<void(int band)> onBandSelected;
    // After a finished drag, a double click, a wheel step or a menu choice.
    std::function<void()> onBandChanged;

    void paint(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseDoubleClick(const juce::MouseEvent& event) override;
    void mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;

  protected:
    // Opens bandMenu asynchronously at the editor and applies the choice.
    virtual void showBandMenu(int band);

  private:
    juce::Rectangle<float> plotArea() const;
    float gainToY(float gainDb) const;
    void paintCurve(juce::Graphics& g) const;
    void paintBand(juce::Graphics& g, int band) const;
    void editBand(int band, const std::function<void(EqBand&)>& edit);
    void bandChanged();

    AppState& state_;
    const SpectrumAnalysis& analysis_;
    int selected_ = 0;
    bool dragging_ = false;
    bool showSpectrum_ = false;
};

}  // namespace vmp::ui
