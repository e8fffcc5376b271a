#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "chain/ChainParams.h"

namespace vmp::ui {

// The compressor's static transfer curve (−60 … 0 dB in and out) with its
// make-up gain, the threshold and the live input level. The owning page sets
// the parameters and the level and repaints. Message thread only.
class CompCurveView : public juce::Component {
  public:
    void setParams(const ChainParams::Comp& comp);
    // −60 dB or less hides the live point.
    void setInputLevel(float levelDb);

    // The make-up the curve includes: automatic or the set value.
    float makeupDb() const;
    // The curve's output level for an input level, make-up included.
    float curveOutputDb(float inputDb) const;
    // Where the curve passes for an input level, in component coordinates.
    juce::Point<float> curvePoint(float inputDb) const;

    void paint(juce::Graphics& g) override;

  private:
    juce::Rectangle<float> plotSquare() const;
    juce::Point<float> toPoint(float inputDb, float outputDb) const;
    void paintGrid(juce::Graphics& g) const;
    void paintCurve(juce::Graphics& g) const;

    ChainParams::Comp comp_;
    float inputLevelDb_ = -120.0f;
};

}  // namespace vmp::ui
