/*
 * Draws a compressor's static transfer curve in a square plot spanning −60 to 0 dB on both axes,
 * with a grid, a 1:1 diagonal, a threshold line and a dot at the live input level. All geometry
 * goes through plotSquare and toPoint, which recompute the square from the component's size on
 * each call. The curve's levels come from compressorCurve plus the make-up chosen by makeupDb, so
 * the drawn curve includes the make-up gain.
 */
#include "ui/views/CompCurveView.h"

#include <algorithm>

#include "chain/Compressor.h"
#include "i18n/Translation.h"
#include "ui/look/Palette.h"

namespace vmp::ui {

namespace {
constexpr float kFloorDb = -60.0f;
// Curve sampling step: 60 / 0.5 gives steps 0 to 120, so the path has 121 points.
constexpr float kCurveStepDb = 0.5f;
}  // namespace

void CompCurveView::setParams(const ChainParams::Comp& comp) {
    comp_ = comp;
}

void CompCurveView::setInputLevel(float levelDb) {
    inputLevelDb_ = levelDb;
}

float CompCurveView::makeupDb() const {
    // Automatic make-up is derived from threshold, ratio and knee; otherwise the stored value is
    // used.
    return comp_.autoMakeup ? autoMakeupDb(comp_.thresholdDb, comp_.ratio, comp_.kneeDb) : comp_.makeupDb;
}

float CompCurveView::curveOutputDb(float inputDb) const {
    return compressorCurve(inputDb, comp_.thresholdDb, comp_.ratio, comp_.kneeDb) + makeupDb();
}

juce::Point<float> CompCurveView::curvePoint(float inputDb) const {
    return toPoint(inputDb, curveOutputDb(inputDb));
}

juce::Rectangle<float> CompCurveView::plotSquare() const {
    // Example: 300 × 200 gives across 252 and down 168, so a 168-pixel square at x 66, y 10; the
    // 24-pixel sides and the extra room below leave space for the axis label.
    const int across = std::max(getWidth() - 48, 0);
    const int down = std::max(std::max(getHeight() - 20, 0) - 12, 0);
    const float side = static_cast<float>(std::min(down, across));
    return {(static_cast<float>(across) - side) / 2.0f + 24.0f,
            (static_cast<float>(down) - side) / 2.0f + 10.0f, side, side};
}

// The input axis is not clamped, the output axis is: the make-up may lift the
// curve above 0 dB.
juce::Point<float> CompCurveView::toPoint(float inputDb, float outputDb) const {
    const auto square = plotSquare();
    // Pixels per dB: a 168-pixel square gives 2.8, so an input of −30 lands 84 pixels right of the
    // square's left edge.
    const float scale = square.getWidth() / -kFloorDb;
    return {square.getX() + (inputDb - kFloorDb) * scale,
            square.getBottom() - (std::clamp(outputDb, kFloorDb, 0.0f) - kFloorDb) * scale};
}

void CompCurveView::paint(juce::Graphics& g) {
    const auto& colours = palette();
    g.setColour(colours.background);
    g.fillRoundedRectangle(getLocalBounds().toFloat(), 8.0f);

    paintGrid(g);
    paintCurve(g);

    const auto square = plotSquare();
    // Only the x of this point is used, so the output level passed in doesn't matter.
    const float thresholdX = toPoint(comp_.thresholdDb, 0.0f).x;
    g.setColour(colours.warn.withAlpha(static_cast<juce::uint8>(0x99)));
    g.drawLine(thresholdX, square.getY(), thresholdX, square.getBottom(), 1.0f);

    // The default −120, and any level at or below the floor, hides the dot.
    if (inputLevelDb_ > kFloorDb) {
        g.setColour(juce::Colours::white);
        g.fillEllipse(juce::Rectangle<float>(8.0f, 8.0f).withCentre(curvePoint(inputLevelDb_)));
    }

    g.setFont(uiFont(10.0f));
    g.setColour(colours.textMuted);
    g.drawText(vmp::translate("Eingang (dB)"),
               juce::Rectangle<float>(square.getX(), square.getBottom() + 1.0f, square.getWidth(), 12.0f),
               juce::Justification::centred, false);
}

void CompCurveView::paintGrid(juce::Graphics& g) const {
    const auto square = plotSquare();
    g.setColour(palette().border.withAlpha(static_cast<juce::uint8>(0x99)));
    // Grid lines every 12 dB: −60, −48, −36, −24, −12 and 0, so the outermost two frame the
    // square.
    for (float d = kFloorDb; d <= 0.0f; d += 12.0f) {
        const auto at = toPoint(d, d);
        g.drawLine(at.x, square.getY(), at.x, square.getBottom(), 0.6f);
        g.drawLine(square.getX(), at.y, square.getRight(), at.y, 0.6f);
    }
    g.setColour(palette().textMuted);
    g.drawLine(square.getX(), square.getBottom(), square.getRight(), square.getY(), 1.0f);
}

void CompCurveView::paintCurve(juce::Graphics& g) const {
    juce::Path curve;
    for (int step = 0; step <= static_cast<int>(-kFloorDb / kCurveStepDb); ++step) {
        const auto point = curvePoint(kFloorDb + static_cast<float>(step) * kCurveStepDb);
        if (step == 0)
            curve.startNewSubPath(point);
        else
            curve.lineTo(point);
    }
    // A disabled compressor still shows its curve, drawn in the muted colour.
    g.setColour(comp_.enabled ? palette().accent : palette().textMuted);
    g.strokePath(curve, juce::PathStrokeType(2.0f));
}

}  // namespace vmp::ui
