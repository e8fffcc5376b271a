#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace vmp::ui {

// One measured quantity before and after processing. Texts are German; the
// fractions are bar lengths within 0.03 … 1.
struct ImprovementRow {
    juce::String label;
    juce::String before;  // e.g. "-42,3 dB"
    juce::String after;   // e.g. "-61,0 dB", "stumm" or "< −60 dB"
    float beforeFraction = 0.03f;
    float afterFraction = 0.03f;
};

// A card of before/after bar pairs, one row per measured quantity. The owning
// page sets the rows and the view repaints. Message thread only.
class ImprovementView : public juce::Component {
  public:
    static constexpr int kFirstBaseLine = 51;
    static constexpr int kRowPitch = 46;

    void setRows(std::vector<ImprovementRow> rows);
    const std::vector<ImprovementRow>& rows() const { return rows_; }

    // The bar area: starts right of the label column, leaves room for the caption.
    int barX() const;
    int barWidth() const;

    void paint(juce::Graphics& g) override;

  private:
    void paintRow(juce::Graphics& g, const ImprovementRow& row, int baseLine) const;
    void paintBar(juce::Graphics& g, int top, float fraction, juce::Colour colour,
                  const juce::String& caption, bool bold) const;

    std::vector<ImprovementRow> rows_;
};

}  // namespace vmp::ui
