#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <utility>
#include <vector>

namespace vmp::ui {

// The two takes of a pair as lanes of min/max columns, A above B, with the
// selection a drag marks and the playhead the owner moves. A press seeks and
// clears the selection. Message thread only.
class WaveformView : public juce::Component {
  public:
    static constexpr int kColumns = 1200;
    // Per column the smallest and largest sample, min <= 0 <= max.
    using Envelope = std::array<std::pair<float, float>, kColumns>;

    // Shows new takes; clears the selection and the playhead.
    void setData(const std::vector<float>& takeA, const std::vector<float>& takeB);
    // 0 highlights lane A, 1 lane B.
    void setActiveLane(int lane);
    int activeLane() const { return activeLane_; }
    // A fraction of the take, 0 ... 1.
    void setPlayhead(double fraction);
    double playhead() const { return playhead_; }

    // Fractions of the take length; equal values mean nothing is selected.
    double selectionStart() const { return selectionStart_; }
    double selectionEnd() const { return selectionEnd_; }
    const Envelope& envelopeA() const { return envelopeA_; }
    const Envelope& envelopeB() const { return envelopeB_; }

    // Called on every press with the fraction pressed at.
    std::function<void(double fraction)> onSeek;

    void paint(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;

  private:
    double fractionAt(float x) const;
    void paintLane(juce::Graphics& g, juce::Rectangle<int> lane, const Envelope& envelope,
                   juce::Colour colour, const char* caption) const;

    Envelope envelopeA_{};
    Envelope envelopeB_{};
    double selectionStart_ = 0.0;
    double selectionEnd_ = 0.0;
    double anchor_ = 0.0;
    double playhead_ = 0.0;
    int activeLane_ = 1;
};

}  // namespace vmp::ui
