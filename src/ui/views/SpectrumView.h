#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vmp::ui {

class SpectrumAnalysis;

// The live spectrum of the processed voice, optionally over the unprocessed
// one, from an analysis the owning page updates. Message thread only.
class SpectrumView : public juce::Component {
  public:
    explicit SpectrumView(const SpectrumAnalysis& analysis);

    void setShowOriginal(bool show);
    bool showsOriginal() const { return showOriginal_; }

    void paint(juce::Graphics& g) override;

  private:
    const SpectrumAnalysis& analysis_;
    bool showOriginal_ = false;
};

}  // namespace vmp::ui
