#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

namespace vmp::ui {

// The voice-activation meter: the input level on a −80 … 0 dB bar, the muted
// zone below the threshold, and a handle that drags the threshold in 0.5 dB
// steps. Message thread only.
class ActivationMeter : public juce::Component {
  public:
    void setGateState(float levelDb, float thresholdDb, bool open, bool enabled);

    float displayedLevel() const { return displayed_; }
    float rawLevel() const { return raw_; }
    float threshold() const { return threshold_; }
    // The German status line shown at the right, translated when drawn.
    juce::String statusText() const;

    // While pressing or dragging, with the new threshold in dB.
    std::function<void(float thresholdDb)> onThresholdChange;
    // When the mouse is released.
    std::function<void()> onThresholdCommit;

    void paint(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;

  private:
    float barWidth() const;
    float barHeight() const;
    float xOf(float db) const;
    void setThresholdFromX(float x);

    float displayed_ = -120.0f;
    float raw_ = -120.0f;
    float threshold_ = -45.0f;
    bool open_ = false;
    bool enabled_ = true;
    std::array<int, 4> shown_{};  // what setGateState last drew
};

}  // namespace vmp::ui
