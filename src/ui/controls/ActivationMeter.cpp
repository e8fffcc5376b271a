/*
 * Takes one gate reading per call and smooths the displayed level: it rises at once and falls by a
 * fraction of the gap. It repaints only when the rounded state it draws has changed. Painting maps
 * −80 … 0 dB linearly onto the bar, with 2 px margins. On top of that it draws the muted zone, the
 * level bar, the threshold handle, the scale and the translated status. A press or drag moves
 * threshold_ locally and reports it through onThresholdChange, and release fires
 * onThresholdCommit. The next setGateState replaces threshold_ with whatever value the caller
 * passes.
 */
#include "ui/controls/ActivationMeter.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "i18n/Translation.h"
#include "ui/look/Palette.h"

namespace vmp::ui {

namespace {
constexpr float kFloorDb = -80.0f;
constexpr float kFall = 0.35f;
constexpr float kBarTop = 8.0f;
}  // namespace

void ActivationMeter::setGateState(float levelDb, float thresholdDb, bool open, bool enabled) {
    raw_ = levelDb;
    // Example: displayed −20 dB with input −60 gives −20 + 0.35 · (−40) = −34; an input above −20
    // is taken as is.
    displayed_ = levelDb > displayed_ ? levelDb : displayed_ + kFall * (levelDb - displayed_);
    threshold_ = thresholdDb;
    open_ = open;
    enabled_ = enabled;
    // Below the floor or at a steady level the bar does not move: no repaint.
    const std::array<int, 4> shown{juce::roundToInt(std::clamp(displayed_, kFloorDb, 0.0f) * 20.0f),
                                   juce::roundToInt(threshold_ * 10.0f), open ? 1 : 0, enabled ? 1 : 0};
    // Compares the level in 0.05 dB steps, the threshold in 0.1 dB steps and both flags against
    // what was drawn last.
    if (shown == shown_) return;
    shown_ = shown;
    repaint();
}

juce::String ActivationMeter::statusText() const {
    juce::String state;
    if (!enabled_)
        state = juce::String::fromUTF8("Sprachaktivierung aus – Mikro immer offen");
    else if (open_)
        state = "MIKRO OFFEN";
    else
        state = "stumm (unter Schwelle)";
    // The threshold is shown with one decimal, e.g. "… Schwelle -45.0 dB".
    return state + juce::String::fromUTF8("   ·   Schwelle ") + juce::String(threshold_, 1) + " dB";
}

float ActivationMeter::barWidth() const {
    // A 2 px margin on each side, never negative on a tiny meter.
    return static_cast<float>(std::max(getWidth() - 4, 0));
}

float ActivationMeter::barHeight() const {
    // 30 px less than the height, clamped at zero, which leaves room for the handle above the bar
    // and the scale row below it.
    return static_cast<float>(std::max(std::max(getHeight() - 16, 0) - 14, 0));
}

float ActivationMeter::xOf(float db) const {
    // Example: a 400 px bar with −40 dB gives 40 · 400 / 80 + 2 = 202. Values outside −80 … 0
    // stick to the ends.
    return (std::clamp(db, kFloorDb, 0.0f) - kFloorDb) * barWidth() / -kFloorDb + 2.0f;
}

void ActivationMeter::paint(juce::Graphics& g) {
    const auto& colours = palette();
    const float c = barWidth();
    const float f = barHeight();
    const float xThreshold = xOf(threshold_);

    g.setColour(colours.background);
    g.fillRoundedRectangle(2.0f, kBarTop, c, f, 6.0f);
    g.setColour(colours.bad.withAlpha(static_cast<juce::uint8>(0x14)));
    // The tinted muted zone runs from the left edge to the threshold.
    g.fillRoundedRectangle(2.0f, kBarTop, xThreshold - 2.0f, f, 6.0f);

    // At least 4 px, so a silent input still shows a 2 px sliver.
    const float xLevel = std::max(xOf(displayed_), 4.0f);
    if (!enabled_)
        g.setColour(colours.textMuted);
    else
        g.setColour(open_ ? colours.good : colours.warn.withAlpha(static_cast<juce::uint8>(0xA6)));
    g.fillRoundedRectangle(2.0f, 11.0f, xLevel - 2.0f, std::max(f - 6.0f, 0.0f), 4.0f);

    g.setColour(juce::Colours::white);
    // The white line reaches above and below the bar, and the circle sits centred on it at the
    // top.
    g.fillRoundedRectangle(xThreshold - 2.0f, 3.0f, 4.0f, f + 10.0f, 2.0f);
    g.setColour(colours.accent);
    g.fillEllipse(xThreshold - 7.0f, -1.0f, 14.0f, 14.0f);

    g.setFont(uiFont(11.0f));
    g.setColour(colours.textMuted);
    // Floored so the scale row sits on a whole pixel just below the bar.
    const float scaleTop = std::floor(f + kBarTop) + 2.0f;
    for (int db = -80; db <= 0; db += 10) {
        // The outer marks stay inside the meter instead of being cut at its edges.
        const float left = juce::jlimit(0.0f, std::max(static_cast<float>(getWidth()) - 32.0f, 0.0f),
                                        xOf(static_cast<float>(db)) - 16.0f);
        g.drawText(vmp::translate(juce::String(db)), juce::Rectangle<float>(left, scaleTop, 32.0f, 12.0f),
                   juce::Justification::centred, false);
    }

    g.setFont(uiFont(12.0f, true));
    g.setColour(colours.text);
    g.drawText(vmp::translate(statusText()), juce::Rectangle<float>(12.0f, kBarTop, c - 20.0f, f),
               juce::Justification::centredRight, false);
}

void ActivationMeter::mouseDown(const juce::MouseEvent& event) {
    setThresholdFromX(event.position.x);
}

void ActivationMeter::mouseDrag(const juce::MouseEvent& event) {
    setThresholdFromX(event.position.x);
}

void ActivationMeter::mouseUp(const juce::MouseEvent&) {
    if (onThresholdCommit) onThresholdCommit();
}

void ActivationMeter::setThresholdFromX(float x) {
    const float c = barWidth();
    // A zero-width bar would divide by zero below, so the press is ignored.
    if (c <= 0.0f) return;
    // The inverse of xOf: x = 202 on a 400 px bar gives −40 dB. Presses outside the bar clamp to
    // −80 or 0.
    const float db = (std::clamp(x, 2.0f, c + 2.0f) - 2.0f) * -kFloorDb / c + kFloorDb;
    // Rounds to 0.5 dB: −40.3 × 2 = −80.6, which rounds to −81, giving −40.5.
    threshold_ = std::round(db * 2.0f) / 2.0f;
    if (onThresholdChange) onThresholdChange(threshold_);
    repaint();
}

}  // namespace vmp::ui
