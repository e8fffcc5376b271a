/*
 * Each call to setLevels or setReduction advances one ballistic step. The level rises at once and
 * falls by 30 % of the gap. Peaks are held for 1.5 s, and clipping stays latched until a click.
 * Reduction deepens at once and releases by 35 %. The meter repaints only when the rounded drawn
 * state changes. Paint splits the height into the bar and an optional caption strip. Level mode
 * adds a clip strip on top. The scale is drawn only when it fits.
 */
#include "ui/controls/LevelMeter.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "i18n/Translation.h"
#include "ui/look/Palette.h"

namespace vmp::ui {

namespace {

constexpr float kLevelFall = 0.3f;
constexpr float kReductionRelease = 0.35f;
constexpr double kHoldMs = 1500.0;
constexpr float kClipDb = -0.1f;
constexpr float kClipStrip = 8.0f;
constexpr float kReductionFullScaleDb = -24.0f;
constexpr std::array<float, 6> kMarksDb{0.0f, -6.0f, -12.0f, -24.0f, -36.0f, -48.0f};

float levelFraction(float db) {
    // Linear over −60 … 0 dB: −30 gives 0.5; anything at −60 or below gives 0.
    return std::clamp((db + 60.0f) / 60.0f, 0.0f, 1.0f);
}

float reductionFraction(float db) {
    // −12 dB gives 0.5; −24 or deeper gives 1; a positive value gives 0.
    return std::clamp(db / kReductionFullScaleDb, 0.0f, 1.0f);
}

}  // namespace

LevelMeter::LevelMeter(const juce::String& caption, bool reductionMode)
    : caption_(caption),
      reductionMode_(reductionMode),
      clock_([] { return juce::Time::getMillisecondCounterHiRes(); }) {}

void LevelMeter::setLevels(float levelDb, float peakDb) {
    // Example: displayed −10 with input −30 gives −10 + 0.3 · (−20) = −16.
    level_ = levelDb > level_ ? levelDb : level_ + kLevelFall * (levelDb - level_);
    const double now = clock_();
    // A new peak replaces the hold if it is at least as high, or once 1.5 s have passed since the
    // hold was last set.
    if (peakDb >= hold_ || now - holdTimeMs_ > kHoldMs) {
        hold_ = peakDb;
        holdTimeMs_ = now;
    }
    // Latched: only mouseDown clears it.
    if (peakDb >= kClipDb) clipped_ = true;
    repaintIfShownChanged();
}

void LevelMeter::setReduction(float reductionDb) {
    reduction_ =
        reductionDb < reduction_ ? reductionDb : reduction_ + kReductionRelease * (reductionDb - reduction_);
    repaintIfShownChanged();
}

void LevelMeter::repaintIfShownChanged() {
    // What the meter draws, finer than any pixel and than the reduction's
    // one-decimal text: below −60 dB or at a steady level nothing changes,
    // and the window is spared a repaint 24 times a second.
    const auto fine = [](float fraction) { return juce::roundToInt(fraction * 1000.0f); };
    // Reduction mode compares the bar at 1/1000 resolution and the text in 0.1 dB steps. Level
    // mode compares level, hold and clip.
    const std::array<int, 3> shown =
        reductionMode_ ? std::array<int, 3>{fine(reductionFraction(reduction_)), juce::roundToInt(reduction_ * 10.0f), 0}
                       : std::array<int, 3>{fine(levelFraction(level_)), fine(levelFraction(hold_)), clipped_ ? 1 : 0};
    if (shown == shown_) return;
    shown_ = shown;
    repaint();
}

void LevelMeter::mouseDown(const juce::MouseEvent&) {
    // A click anywhere on the meter resets the clip latch.
    clipped_ = false;
    repaintIfShownChanged();
}

void LevelMeter::paint(juce::Graphics& g) {
    const auto& colours = palette();
    const float w = static_cast<float>(getWidth());
    float meterHeight = static_cast<float>(getHeight());
    if (caption_.isNotEmpty()) {
        // The caption gets the bottom 16 px, or the whole height of a tinier meter.
        const float strip = std::min(meterHeight, 16.0f);
        meterHeight -= strip;
        g.setFont(uiFont(11.0f));
        g.setColour(colours.textDim);
        // Narrow meters squeeze a long caption rather than cut it.
        g.drawFittedText(vmp::translate(caption_),
                         juce::Rectangle<float>(0.0f, meterHeight, w, strip).toNearestInt(),
                         juce::Justification::centred, 1, 0.7f);
    }

    // Wider than 30 px: an 18 px bar is centred, e.g. 50 wide gives an inset of 16. Narrower
    // meters keep only 2 px on each side.
    const float inset = w > 30.0f ? (w - 18.0f) / 2.0f : 2.0f;
    const float barWidth = w - 2.0f * inset;
    const float track = std::max(meterHeight - 4.0f, 0.0f);
    // Level mode reserves up to 8 px above the bar for the clip indicator.
    const float top = reductionMode_ ? 2.0f : std::min(track, kClipStrip) + 2.0f;
    const float height = reductionMode_ ? track : track - std::min(track, kClipStrip);

    g.setColour(colours.background);
    g.fillRoundedRectangle(inset, top, barWidth, height, 3.0f);
    if (reductionMode_)
        paintReduction(g, inset, barWidth, top, height);
    else
        paintLevel(g, inset, barWidth, top, height);
    // A meter too narrow for the widest mark beside its bar shows no scale rather than a cut one.
    static const float scaleTextWidth = uiFont(9.0f).getStringWidthFloat("-48");
    if (w > 43.0f && std::floor(barWidth + inset) + 2.0f + scaleTextWidth <= w)
        paintScale(g, inset, barWidth, top, height);
}

void LevelMeter::paintLevel(juce::Graphics& g, float inset, float barWidth, float top, float height) const {
    const auto& colours = palette();
    const float filled = levelFraction(level_) * height;
    // Runs from the bad colour at the top to the good colour at the bottom, with warn at 12 % and
    // good from 30 % down.
    juce::ColourGradient gradient(colours.bad, inset, top, colours.good, inset, top + height, false);
    gradient.addColour(0.12, colours.warn);
    gradient.addColour(0.3, colours.good);
    g.setGradientFill(gradient);
    g.fillRoundedRectangle(inset, top + height - filled, barWidth, filled, 3.0f);

    g.setColour(colours.text.withAlpha(static_cast<juce::uint8>(0xCC)));
    // The hold line is 2 px thick, centred on the held level.
    g.fillRect(inset, markY(hold_, top, height) - 1.0f, barWidth, 2.0f);

    g.setColour(clipped_ ? colours.bad : colours.border);
    // The clip indicator sits at the very top of the meter, 6 px tall.
    g.fillRoundedRectangle(inset, 0.0f, barWidth, 6.0f, 2.0f);
}

void LevelMeter::paintReduction(juce::Graphics& g, float inset, float barWidth, float top,
                                float height) const {
    const auto& colours = palette();
    g.setColour(colours.orange);
    // The orange fill grows down from the top in proportion to the reduction.
    g.fillRoundedRectangle(inset, top, barWidth, reductionFraction(reduction_) * height, 3.0f);

    g.setFont(uiFont(10.0f));
    g.setColour(colours.textDim);
    // An idle meter reads "0.0", not "-0.0".
    const float shown = std::abs(reduction_) < 0.05f ? 0.0f : reduction_;
    // The number is centred at half the bar's height and spans the full component width.
    g.drawText(vmp::translate(juce::String(shown, 1)),
               juce::Rectangle<float>(0.0f, height / 2.0f - 7.0f, static_cast<float>(getWidth()), 14.0f),
               juce::Justification::centred, false);
}

void LevelMeter::paintScale(juce::Graphics& g, float inset, float barWidth, float top, float height) const {
    g.setFont(uiFont(9.0f));
    g.setColour(palette().textMuted);
    // The scale text starts 2 px to the right of the bar's pixel-rounded right edge.
    const float x = std::floor(barWidth + inset) + 2.0f;
    for (const float mark : kMarksDb)
        g.drawText(vmp::translate(juce::String(juce::roundToInt(mark))),
                   juce::Rectangle<float>(x, markY(mark, top, height) - 6.0f, 24.0f, 12.0f),
                   juce::Justification::centredLeft, false);
}

float LevelMeter::markY(float db, float top, float height) const {
    // Reduction marks run downwards from the top; level marks run upwards from the bottom.
    return reductionMode_ ? top + reductionFraction(db) * height : top + height - levelFraction(db) * height;
}

}  // namespace vmp::ui
