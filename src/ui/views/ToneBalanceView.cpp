/*
 * Plots three per-band tone curves on a log axis from 90 Hz to 14 kHz and a linear -24 … +12 dB
 * axis: the target dashed, then before and after. setData stores a ToneData and repaints. paint
 * draws only the panel unless the four lists are non-empty and equal in length. plotArea anchors
 * every coordinate, so the grid, curves and legend follow any resize together. Bands outside the
 * axis, or well above the microphone's bandwidth, are left out of each curve.
 */
#include "ui/views/ToneBalanceView.h"

#include <algorithm>
#include <cmath>

#include "i18n/Translation.h"
#include "ui/controls/FrequencyText.h"
#include "ui/look/Palette.h"

namespace vmp::ui {
namespace {

constexpr float kCorner = 10.0f;
constexpr double kLowestHz = 90.0;
constexpr double kHighestHz = 14000.0;
constexpr float kFloorDb = -24.0f;
constexpr float kTopDb = 12.0f;
// Bands a little above the bandwidth still show where the voice falls away.
constexpr float kBandwidthReach = 1.15f;

struct LegendEntry {
    const char* text;
    juce::Colour colour;
};

}  // namespace

void ToneBalanceView::setData(ToneData data) {
    data_ = std::move(data);
    repaint();
}

juce::Rectangle<float> ToneBalanceView::plotArea() const {
    // 44 px left for the level labels and 36 px on top for the legend. 14 px remain on the right
    // and 30 px below for the frequency labels.
    return {44.0f, 36.0f, static_cast<float>(std::max(getWidth() - 58, 0)),
            static_cast<float>(std::max(getHeight() - 66, 0))};
}

float ToneBalanceView::xFor(double frequency) const {
    const auto area = plotArea();
    // No clamp here: a frequency outside 90 Hz … 14 kHz maps outside the area, so paintCurve
    // filters such bands first. 1 kHz lands at log(11.1) / log(155.6) ≈ 0.477 of the width.
    return area.getX() + area.getWidth() * static_cast<float>(std::log(frequency / kLowestHz) /
                                                              std::log(kHighestHz / kLowestHz));
}

float ToneBalanceView::yFor(float db) const {
    const auto area = plotArea();
    return area.getBottom() -
           (std::clamp(db, kFloorDb, kTopDb) - kFloorDb) * area.getHeight() / (kTopDb - kFloorDb);
}

bool ToneBalanceView::hasCurves() const {
    const std::size_t n = data_.bandCentres.size();
    // All lists are measured against bandCentres because paintCurve indexes bandCentres by each
    // list's index.
    return n > 0 && data_.before.size() == n && data_.target.size() == n && data_.after.size() == n;
}

juce::Colour ToneBalanceView::beforeColour() {
    const auto lighten = [](juce::uint8 c) {
        // Moves each channel a sixth of the way toward white. A channel of 135 becomes 255 − 120 ×
        // 0.8333 ≈ 155.
        return static_cast<juce::uint8>(juce::roundToInt(255.0 - (255.0 - c) * 0.8333));
    };
    const auto dim = palette().textDim;
    return juce::Colour(lighten(dim.getRed()), lighten(dim.getGreen()), lighten(dim.getBlue()));
}

void ToneBalanceView::paint(juce::Graphics& g) {
    const auto& colours = palette();
    g.setColour(colours.panel);
    g.fillRoundedRectangle(getLocalBounds().toFloat(), kCorner);
    // Without four matching lists only the panel is drawn: no grid, no legend.
    if (!hasCurves()) return;
    paintGrid(g);
    // Drawing order sets the layering: the dashed target lies beneath, and the after curve lies on
    // top.
    paintCurve(g, data_.target, colours.text, 1.6f, true);
    paintCurve(g, data_.before, beforeColour(), 2.0f, false);
    paintCurve(g, data_.after, colours.accent, 2.6f, false);
    paintLegend(g);
}

void ToneBalanceView::paintGrid(juce::Graphics& g) const {
    const auto& colours = palette();
    const auto area = plotArea();
    // The shade runs from the bandwidth to the right edge only when the bandwidth is below 14 kHz.
    // The max keeps a bandwidth under 90 Hz from starting the shade left of the area.
    if (data_.bandwidthHz < kHighestHz) {
        const float x = std::max(xFor(data_.bandwidthHz), area.getX());
        g.setColour(colours.textMuted.withAlpha(0.12f));
        g.fillRect(juce::Rectangle<float>(x, area.getY(), area.getRight() - x, area.getHeight()));
    }
    g.setFont(uiFont(11.0f));
    for (const float db : {-18.0f, -12.0f, -6.0f, 0.0f, 6.0f}) {
        const float y = yFor(db);
        // The 0 dB reference line is drawn stronger than the others.
        g.setColour(colours.border.withAlpha(db == 0.0f ? 0.9f : 0.4f));
        g.drawHorizontalLine(juce::roundToInt(y), area.getX(), area.getRight());
        g.setColour(colours.textMuted);
        g.drawText(juce::String(juce::roundToInt(db)), 4, juce::roundToInt(y) - 7, 34, 14,
                   juce::Justification::centredRight, false);
    }
    // These labels reuse the textMuted colour left set by the level loop above.
    for (const double hz : {100.0, 250.0, 500.0, 1000.0, 2000.0, 4000.0, 8000.0})
        g.drawText(formatFrequency(hz), juce::roundToInt(xFor(hz)) - 30,
                   juce::roundToInt(area.getBottom()) + 4, 60, 14, juce::Justification::centred, false);
}

void ToneBalanceView::paintCurve(juce::Graphics& g, const std::vector<float>& values, juce::Colour colour,
                                 float thickness, bool dashed) const {
    juce::Path path;
    bool started = false;
    for (std::size_t b = 0; b < values.size(); ++b) {
        const float centre = data_.bandCentres[b];
        // A band is kept up to 15% above the bandwidth. At 8 kHz bandwidth the cut is 9200 Hz: a 9
        // kHz band shows, a 10 kHz band is dropped.
        if (centre < kLowestHz || centre > kHighestHz || centre > kBandwidthReach * data_.bandwidthHz)
            continue;
        const juce::Point<float> point(xFor(centre), yFor(values[b]));
        // The first kept band starts the subpath, so skipped low bands never draw a line in from
        // elsewhere.
        if (started)
            path.lineTo(point);
        else
            path.startNewSubPath(point);
        started = true;
    }
    const juce::PathStrokeType stroke(thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    g.setColour(colour);
    if (!dashed) {
        g.strokePath(path, stroke);
        return;
    }
    // 5 px dashes with 4 px gaps are built as an outline and filled rather than stroked.
    const float dashes[] = {5.0f, 4.0f};
    juce::Path dashedPath;
    stroke.createDashedStroke(dashedPath, path, dashes, 2);
    g.fillPath(dashedPath);
}

void ToneBalanceView::paintLegend(juce::Graphics& g) const {
    const auto& colours = palette();
    const LegendEntry entries[] = {
        {"Dein Mikrofon vorher", beforeColour()}, {"Studio-Ziel", colours.text}, {"Nachher", colours.accent}};
    const auto font = uiFont(12.0f);
    g.setFont(font);
    // Entries run left to right from the plot's left edge. Each advances by its translated text
    // width plus 38 px, covering the swatch, its gap and the spacing.
    float x = 44.0f;
    for (const auto& entry : entries) {
        const auto text = vmp::translate(entry.text);
        g.setColour(entry.colour);
        g.fillRect(x, 14.0f, 14.0f, 4.0f);
        g.setColour(colours.textDim);
        const float width = font.getStringWidthFloat(text);
        g.drawText(text, juce::Rectangle<float>(x + 20.0f, 8.0f, width + 4.0f, 16.0f),
                   juce::Justification::centredLeft, false);
        x += width + 38.0f;
    }
}

}  // namespace vmp::ui
