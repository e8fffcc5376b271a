/*
 * Paints a framed plot of the analysis' processed spectrum, filled, over a -90 … 0 dB grid with
 * lines every 15 dB. When asked, it also draws the unprocessed spectrum beneath it as a muted
 * line. The analysis is only read here; the owning page updates it and triggers the repaint.
 */
#include "ui/views/SpectrumView.h"

#include <algorithm>

#include "i18n/Translation.h"
#include "ui/look/Palette.h"
#include "ui/views/FrequencyPlot.h"
#include "ui/views/SpectrumAnalysis.h"

namespace vmp::ui {

namespace {
constexpr float kMinDb = -90.0f;
constexpr float kMaxDb = 0.0f;
}  // namespace

SpectrumView::SpectrumView(const SpectrumAnalysis& analysis) : analysis_(analysis) {}

void SpectrumView::setShowOriginal(bool show) {
    showOriginal_ = show;
    repaint();
}

void SpectrumView::paint(juce::Graphics& g) {
    const auto& colours = palette();
    g.setColour(colours.background);
    g.fillRoundedRectangle(getLocalBounds().toFloat(), 8.0f);

    const int w = getWidth();
    // 36 px on each side leaves room for the level labels. The height loses 34 px, so 24 px remain
    // under the plot for frequency labels. Each size is clamped at zero.
    const juce::Rectangle<float> plot(36.0f, 10.0f, static_cast<float>(std::max(w - 72, 0)),
                                      static_cast<float>(std::max(std::max(getHeight() - 20, 0) - 14, 0)));
    drawFrequencyGrid(g, plot, kMinDb, kMaxDb, 15.0f);
    // The original is drawn first so the processed curve lies over it.
    if (showOriginal_)
        drawSpectrum(g, analysis_.original(), analysis_.binWidthHz(), plot, kMinDb, kMaxDb, colours.textMuted,
                     false);
    drawSpectrum(g, analysis_.processed(), analysis_.binWidthHz(), plot, kMinDb, kMaxDb, colours.accent,
                 true);

    g.setFont(uiFont(11.0f));
    g.setColour(colours.accent);
    // The legend sits at the plot's top right. "bearbeitet" keeps its place whether or not
    // "original" is shown beside it.
    g.drawText(vmp::translate("bearbeitet"),
               juce::Rectangle<float>(plot.getRight() - 150.0f, 12.0f, 70.0f, 14.0f),
               juce::Justification::centredRight, false);
    if (showOriginal_) {
        g.setColour(colours.textMuted);
        g.drawText(vmp::translate("original"),
                   juce::Rectangle<float>(plot.getRight() - 70.0f, 12.0f, 66.0f, 14.0f),
                   juce::Justification::centredRight, false);
    }
}

}  // namespace vmp::ui
