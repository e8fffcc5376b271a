/*
 * Shows two takes as stacked min/max envelopes, A above B, with a drag selection and a playhead,
 * all as fractions 0 … 1 of the inner width. setData reduces each take once to kColumns low/high
 * pairs and resets the selection and playhead, so painting never touches the samples. A press
 * seeks through onSeek and sets the anchor that a later drag widens into a selection. setPlayhead
 * and setActiveLane only change what is drawn.
 */
#include "ui/views/WaveformView.h"

#include <algorithm>
#include <cmath>

#include "i18n/Translation.h"
#include "ui/look/Palette.h"

namespace vmp::ui {
namespace {

constexpr int kInset = 8;
constexpr int kLaneTop = 10;
constexpr int kLaneGap = 4;
constexpr float kCornerRadius = 8.0f;
constexpr int kPlayheadInset = 6;

WaveformView::Envelope envelopeOf(const std::vector<float>& take) {
    // Pairs start at 0, so each column's range always includes 0, and an empty take draws only the
    // centre line.
    WaveformView::Envelope envelope{};
    const auto n = take.size();
    if (n == 0) return envelope;
    constexpr auto columns = static_cast<std::size_t>(WaveformView::kColumns);
    for (std::size_t i = 0; i < columns; ++i) {
        // A take shorter than the view fills neighbouring columns with the same sample.
        const std::size_t first = i * n / columns;
        // When the take has at least kColumns samples, the ranges tile it without overlap. The min
        // with n keeps the last column inside the take.
        const std::size_t last = std::min(std::max((i + 1) * n / columns, first + 1), n);
        auto& [low, high] = envelope[i];
        for (std::size_t k = first; k < last; ++k) {
            low = std::min(low, take[k]);
            high = std::max(high, take[k]);
        }
    }
    return envelope;
}

}  // namespace

void WaveformView::setData(const std::vector<float>& takeA, const std::vector<float>& takeB) {
    envelopeA_ = envelopeOf(takeA);
    envelopeB_ = envelopeOf(takeB);
    // New data starts with no selection and the playhead at the start.
    selectionStart_ = selectionEnd_ = 0.0;
    playhead_ = 0.0;
    repaint();
}

void WaveformView::setActiveLane(int lane) {
    activeLane_ = lane;
    repaint();
}

void WaveformView::setPlayhead(double fraction) {
    playhead_ = fraction;
    repaint();
}

double WaveformView::fractionAt(float x) const {
    // Matches paint's mapping: x at kInset gives 0 and x at width − kInset gives 1, clamped
    // beyond. A view no wider than both insets gives 0.
    const auto innerWidth = static_cast<double>(std::max(getWidth() - 2 * kInset, 0));
    if (innerWidth <= 0.0) return 0.0;
    return std::clamp((static_cast<double>(x) - kInset) / innerWidth, 0.0, 1.0);
}

void WaveformView::mouseDown(const juce::MouseEvent& event) {
    anchor_ = fractionAt(event.position.x);
    // A press clears any selection and seeks at once. A following drag spans from anchor_ in
    // either direction.
    selectionStart_ = selectionEnd_ = 0.0;
    if (onSeek) onSeek(anchor_);
    repaint();
}

void WaveformView::mouseDrag(const juce::MouseEvent& event) {
    const double at = fractionAt(event.position.x);
    // Ordered so start ≤ end whether the drag runs left or right.
    selectionStart_ = std::min(at, anchor_);
    selectionEnd_ = std::max(at, anchor_);
    repaint();
}

void WaveformView::paint(juce::Graphics& g) {
    const Palette& p = palette();
    const int w = getWidth();
    const int h = getHeight();
    g.setColour(p.background);
    g.fillRoundedRectangle(getLocalBounds().toFloat(), kCornerRadius);

    const int innerHeight = std::max(h - 2 * kInset, 0);
    const int innerWidth = std::max(w - 2 * kInset, 0);
    // Lane A takes the upper half and lane B the rest, each shortened by kLaneGap. The active lane
    // gets its accent colour, the other stays muted.
    const int half = innerHeight / 2;
    paintLane(g, {kInset, kLaneTop, innerWidth, std::max(half - kLaneGap, 0)}, envelopeA_,
              activeLane_ == 0 ? p.accent2 : p.textMuted, "A  Original");
    paintLane(g, {kInset, half + kLaneTop, innerWidth, std::max(innerHeight - half - kLaneGap, 0)},
              envelopeB_, activeLane_ == 1 ? p.accent : p.textMuted, "B  Bearbeitet");

    // An empty selection, as after a click without a drag, is not drawn.
    if (selectionStart_ != selectionEnd_) {
        g.setColour(p.accent.withAlpha(static_cast<juce::uint8>(0x26)));
        g.fillRect(juce::Rectangle<double>(selectionStart_ * innerWidth + kInset, kInset,
                                           (selectionEnd_ - selectionStart_) * innerWidth, h - 2 * kInset)
                       .toFloat());
    }
    // The 1 px playhead is skipped when the view is too short for its insets.
    if (h - 2 * kPlayheadInset > 0) {
        g.setColour(juce::Colours::white);
        g.fillRect(static_cast<int>(std::floor(playhead_ * innerWidth + kInset)), kPlayheadInset, 1,
                   h - 2 * kPlayheadInset);
    }
}

void WaveformView::paintLane(juce::Graphics& g, juce::Rectangle<int> lane, const Envelope& envelope,
                             juce::Colour colour, const char* caption) const {
    const float mid = static_cast<float>(lane.getY()) + static_cast<float>(lane.getHeight()) / 2.0f;
    const auto laneHeight = static_cast<float>(lane.getHeight());
    if (lane.getWidth() > 0) {
        g.setColour(palette().border.withAlpha(static_cast<juce::uint8>(0x66)));
        g.fillRect(lane.getX(), static_cast<int>(std::floor(mid)), lane.getWidth(), 1);
    }
    g.setColour(colour);
    for (int i = 0; i < kColumns; ++i) {
        const auto& [low, high] = envelope[static_cast<std::size_t>(i)];
        // Column i sits at floor(i × lane width / kColumns). In a lane narrower than kColumns,
        // several columns share a pixel.
        const int x =
            static_cast<int>(std::floor(static_cast<double>(i) * lane.getWidth() / kColumns)) + lane.getX();
        // A sample of 1 reaches the lane's top and -1 its bottom. The extra pixel on bottom turns
        // a column with low equal to high into a 1 px mark.
        const float top = mid - laneHeight * high * 0.5f;
        const float bottom = mid - laneHeight * low * 0.5f + 1.0f;
        if (bottom > top) g.fillRect(juce::Rectangle<float>(static_cast<float>(x), top, 1.0f, bottom - top));
    }
    g.setColour(palette().textDim);
    g.setFont(uiFont(11.0f, true));
    g.drawText(vmp::translate(caption),
               juce::Rectangle<int>(lane.getX() + 4, lane.getY() + 4, std::max(lane.getWidth() - 8, 0),
                                    std::max(lane.getHeight() - 8, 0)),
               juce::Justification::topLeft, false);
}

}  // namespace vmp::ui
