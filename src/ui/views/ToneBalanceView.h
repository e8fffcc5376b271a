#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace vmp::ui {

// The tone profiles of one calibration, per third-octave band: the voice
// before, the studio target and the voice after processing (dB relative to the
// 500 … 2000 Hz mean), and the microphone's usable bandwidth.
struct ToneData {
    std::vector<float> bandCentres, before, target, after;
    float bandwidthHz = 20000.0f;
};

// The three tone curves over 90 Hz … 14 kHz and −24 … +12 dB, with the band
// above the microphone's bandwidth shaded. The owning page sets the data and
// the view repaints. Message thread only.
class ToneBalanceView : public juce::Component {
  public:
    void setData(ToneData data);
    const ToneData& data() const { return data_; }

    juce::Rectangle<float> plotArea() const;
    float xFor(double frequency) const;
    float yFor(float db) const;
    // Whether the four lists are non-empty and of one length.
    bool hasCurves() const;
    // The colour of the "before" curve: the secondary text colour, lightened.
    static juce::Colour beforeColour();

    void paint(juce::Graphics& g) override;

  private:
    void paintGrid(juce::Graphics& g) const;
    void paintCurve(juce::Graphics& g, const std::vector<float>& values, juce::Colour colour, float thickness,
                    bool dashed) const;
    void paintLegend(juce::Graphics& g) const;

    ToneData data_;
};

}  // namespace vmp::ui
