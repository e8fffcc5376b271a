#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

namespace vmp::ui {

// A vertical level meter (−60 … 0 dB, peak hold, clip strip) or, in
// reduction mode, a gain-reduction meter growing down from the top (0 … −24 dB).
// One ballistic step per call at the page refresh rate. Message thread only.
class LevelMeter : public juce::Component {
  public:
    // Milliseconds on a steady clock.
    using Clock = std::function<double()>;

    explicit LevelMeter(const juce::String& caption = {}, bool reductionMode = false);

    void setLevels(float levelDb, float peakDb);
    // reductionDb ≤ 0.
    void setReduction(float reductionDb);
    // The peak hold's time source; the framework's millisecond counter by default.
    void setClock(Clock clock) { clock_ = std::move(clock); }

    float displayedLevel() const { return level_; }
    float peakHold() const { return hold_; }
    float displayedReduction() const { return reduction_; }
    bool isClipped() const { return clipped_; }

    void paint(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& event) override;

  private:
    void paintLevel(juce::Graphics& g, float inset, float barWidth, float top, float height) const;
    void paintReduction(juce::Graphics& g, float inset, float barWidth, float top, float height) const;
    void paintScale(juce::Graphics& g, float inset, float barWidth, float top, float height) const;
    float markY(float db, float top, float height) const;
    void repaintIfShownChanged();

    const juce::String caption_;
    const bool reductionMode_;
    Clock clock_;
    float level_ = -120.0f;
    float hold_ = -120.0f;
    double holdTimeMs_ = 0.0;
    float reduction_ = 0.0f;
    bool clipped_ = false;
    std::array<int, 3> shown_{};  // see repaintIfShownChanged
};

}  // namespace vmp::ui
