/*
 * Interactive EQ display that draws the summed response of all bands over a frequency grid,
 * optionally the processed spectrum behind it, and a numbered handle per band. Mouse input edits
 * the bands through AppState::editParams: a press picks the nearest handle, dragging moves its
 * frequency and gain, the wheel changes its Q, a double click toggles it, and a right click opens
 * a menu for type, on/off and gain reset. onBandSelected and onBandChanged tell the owner; during
 * a drag the change is reported once, on release.
 */
#include "ui/views/EqCurveEditor.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "chain/ParametricEq.h"
#include "i18n/Translation.h"
#include "state/AppState.h"
#include "ui/look/Palette.h"
#include "ui/views/FrequencyPlot.h"
#include "ui/views/SpectrumAnalysis.h"

namespace vmp::ui {

namespace {

constexpr float kPlotLeft = 36.0f;
constexpr float kPlotTop = 12.0f;
// The gain axis spans ±18 dB; gainToY and mouseDrag both clamp to it.
constexpr float kMaxGainDb = 18.0f;
// A press lands on a handle only when its centre is closer than this many pixels.
constexpr float kHitRadius = 14.0f;
// The curve shows the filters as designed at the chain's usual rate.
constexpr double kCurveRate = 48000.0;

// A name's index becomes the band's type, which bandTypeHasGain casts to EqBandType, so this order
// must follow that enum's values.
const std::array<const char*, EqCurveEditor::kTypeItemCount> kTypeNames{
    "Glocke (Bell)", "Low-Shelf", "High-Shelf", "Hochpass", "Tiefpass", "Bandpass", "Kerbfilter (Notch)"};

bool validBand(int band) {
    return band >= 0 && band < kEqBandCount;
}

}  // namespace

bool bandTypeHasGain(int type) {
    const auto t = static_cast<EqBandType>(type);
    // Only these types take a gain: other bands are drawn on the 0 dB line and keep their stored
    // gain when dragged.
    return t == EqBandType::Bell || t == EqBandType::LowShelf || t == EqBandType::HighShelf;
}

EqCurveEditor::EqCurveEditor(AppState& state, const SpectrumAnalysis& analysis)
    : state_(state), analysis_(analysis) {}

void EqCurveEditor::setSelectedBand(int index) {
    // Out-of-range indices are clamped: −1 selects band 0, and a too-large index selects the last
    // band.
    selected_ = std::clamp(index, 0, kEqBandCount - 1);
    repaint();
}

void EqCurveEditor::setShowSpectrum(bool show) {
    showSpectrum_ = show;
    repaint();
}

juce::Rectangle<float> EqCurveEditor::plotArea() const {
    // Example: 600 × 300 gives a plot at (36, 12) sized 528 × 262, leaving 36 pixels free on the
    // right and 38 below.
    const int height = std::max(std::max(getHeight() - 24, 0) - 14, 0);
    return {kPlotLeft, kPlotTop, static_cast<float>(std::max(getWidth() - 72, 0)),
            static_cast<float>(height)};
}

float EqCurveEditor::gainToY(float gainDb) const {
    const auto plot = plotArea();
    // With that plot, +18 dB maps to the top at 12, 0 dB to 143 and −18 dB to the bottom at 274;
    // gains outside the range are pinned to the edges.
    return plot.getBottom() - (std::clamp(gainDb, -kMaxGainDb, kMaxGainDb) + kMaxGainDb) * plot.getHeight() /
                                  (2.0f * kMaxGainDb);
}

juce::Point<float> EqCurveEditor::bandPoint(int band) const {
    const EqBand& b = state_.params().eq.band[static_cast<size_t>(band)];
    const auto plot = plotArea();
    return {frequencyToX(b.freq, plot.getX(), plot.getWidth()),
            gainToY(bandTypeHasGain(b.type) ? b.gainDb : 0.0f)};
}

int EqCurveEditor::bandAt(juce::Point<float> position) const {
    int nearest = -1;
    // The strict comparison keeps the lowest-numbered band when two handles are equally close; −1
    // means no handle lies within the radius.
    float nearestDistance = kHitRadius;
    for (int band = 0; band < kEqBandCount; ++band) {
        const float distance = bandPoint(band).getDistanceFrom(position);
        if (distance < nearestDistance) {
            nearest = band;
            nearestDistance = distance;
        }
    }
    return nearest;
}

juce::PopupMenu EqCurveEditor::bandMenu(int band) const {
    const EqBand& b = state_.params().eq.band[static_cast<size_t>(band)];
    juce::PopupMenu menu;
    for (int type = 0; type < kTypeItemCount; ++type)
        menu.addItem(type + 1, kTypeNames[static_cast<size_t>(type)], true, b.type == type);
    // The toggle and reset ids must stay outside 1 … kTypeItemCount so applyMenuChoice can tell
    // them apart from a type choice.
    menu.addSeparator();
    menu.addItem(kToggleItem, b.enabled ? "Band ausschalten" : "Band einschalten");
    menu.addItem(kResetGainItem, juce::String::fromUTF8("Band auf 0 dB zurücksetzen"));
    return menu;
}

void EqCurveEditor::applyMenuChoice(int band, int itemId) {
    if (!validBand(band)) return;
    // A dismissed menu returns 0, which reaches the final branch and returns without an edit or a
    // notification.
    if (itemId >= 1 && itemId <= kTypeItemCount) {
        editBand(band, [itemId](EqBand& b) {
            // Picking a type also switches the band on.
            b.enabled = true;
            b.type = itemId - 1;
        });
    } else if (itemId == kToggleItem) {
        editBand(band, [](EqBand& b) { b.enabled = !b.enabled; });
    } else if (itemId == kResetGainItem) {
        editBand(band, [](EqBand& b) { b.gainDb = 0.0f; });
    } else {
        return;
    }
    bandChanged();
}

void EqCurveEditor::showBandMenu(int band) {
    bandMenu(band).showMenuAsync(
        juce::PopupMenu::Options().withTargetComponent(this),
        [editor = juce::Component::SafePointer<EqCurveEditor>(this), band](int result) {
            if (editor != nullptr) editor->applyMenuChoice(band, result);
        });
}

void EqCurveEditor::editBand(int band, const std::function<void(EqBand&)>& edit) {
    // Every edit in this editor goes through AppState::editParams rather than touching params()
    // directly.
    state_.editParams([&](ChainParams& params) { edit(params.eq.band[static_cast<size_t>(band)]); });
}

void EqCurveEditor::bandChanged() {
    if (onBandChanged) onBandChanged();
    repaint();
}

void EqCurveEditor::mouseDown(const juce::MouseEvent& event) {
    const int hit = bandAt(event.position);
    // A hit selects the band and starts a drag; a press on empty space keeps the current selection
    // and starts no drag.
    dragging_ = hit >= 0;
    if (hit >= 0) {
        selected_ = hit;
        if (onBandSelected) onBandSelected(hit);
        if (event.mods.isRightButtonDown()) {
            // A right click opens the menu instead of dragging.
            dragging_ = false;
            showBandMenu(hit);
        }
    }
    repaint();
}

void EqCurveEditor::mouseDrag(const juce::MouseEvent& event) {
    const auto plot = plotArea();
    // A zero-height plot is skipped because the gain conversion below divides by its height.
    if (!dragging_ || plot.getHeight() <= 0.0f) return;
    const float frequency =
        static_cast<float>(std::round(xToFrequency(event.position.x, plot.getX(), plot.getWidth())));
    // This inverts gainToY: a pointer on the plot's bottom gives −18 and on its top +18. The gain
    // is clamped and rounded to 0.1 dB, and the frequency to a whole number of Hz.
    const float gain =
        (event.position.y - plot.getBottom()) * (2.0f * kMaxGainDb) / (plot.getY() - plot.getBottom()) -
        kMaxGainDb;
    const float roundedGain = std::round(std::clamp(gain, -kMaxGainDb, kMaxGainDb) * 10.0f) / 10.0f;
    editBand(selected_, [frequency, roundedGain](EqBand& b) {
        // Dragging switches the band on, and only gain types take the new gain; onBandChanged is
        // held back until mouseUp.
        b.enabled = true;
        b.freq = frequency;
        if (bandTypeHasGain(b.type)) b.gainDb = roundedGain;
    });
    repaint();
}

void EqCurveEditor::mouseUp(const juce::MouseEvent&) {
    // Sends one notification per drag, after the last edit.
    if (dragging_ && onBandChanged) onBandChanged();
    dragging_ = false;
}

void EqCurveEditor::mouseDoubleClick(const juce::MouseEvent& event) {
    const int hit = bandAt(event.position);
    if (hit < 0) return;
    editBand(hit, [](EqBand& b) { b.enabled = !b.enabled; });
    bandChanged();
}

void EqCurveEditor::mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails& wheel) {
    editBand(selected_,
             [&wheel](EqBand& b) { b.q = std::clamp(b.q * (1.0f + 0.6f * wheel.deltaY), 0.1f, 18.0f); });
    bandChanged();
}

void EqCurveEditor::paint(juce::Graphics& g) {
    const auto& colours = palette();
    g.setColour(colours.background);
    g.fillRoundedRectangle(getLocalBounds().toFloat(), 8.0f);

    const auto plot = plotArea();
    // Grid lines fall every 6 dB across ±18; the spectrum is scaled from −90 to 0 dB.
    drawFrequencyGrid(g, plot, -kMaxGainDb, kMaxGainDb, 6.0f);
    if (showSpectrum_)
        drawSpectrum(g, analysis_.processed(), analysis_.binWidthHz(), plot, -90.0f, 0.0f,
                     colours.accent2.withAlpha(static_cast<juce::uint8>(0x59)), true);
    paintCurve(g);
    for (int band = 0; band < kEqBandCount; ++band) paintBand(g, band);
}

void EqCurveEditor::paintCurve(juce::Graphics& g) const {
    const auto plot = plotArea();
    const auto& eq = state_.params().eq;
    juce::Path curve;
    // The summed response of all bands is sampled every 2 pixels at the fixed design rate.
    for (int i = 0; static_cast<float>(i) <= plot.getWidth(); i += 2) {
        const float x = plot.getX() + static_cast<float>(i);
        const double frequency = xToFrequency(x, plot.getX(), plot.getWidth());
        const float y = gainToY(static_cast<float>(eqResponseDb(eq, frequency, kCurveRate)));
        if (i == 0)
            curve.startNewSubPath(x, y);
        else
            curve.lineTo(x, y);
    }
    g.setColour(eq.enabled ? palette().accent : palette().textMuted);
    g.strokePath(curve, juce::PathStrokeType(2.2f));
}

void EqCurveEditor::paintBand(juce::Graphics& g, int band) const {
    const auto& colours = palette();
    const EqBand& b = state_.params().eq.band[static_cast<size_t>(band)];
    const bool selected = band == selected_;
    // The selected handle is drawn larger and outlined in white; a disabled handle is filled with
    // the panel colour.
    const float radius = selected ? 10.0f : 8.0f;
    const auto circle = juce::Rectangle<float>(2.0f * radius, 2.0f * radius).withCentre(bandPoint(band));

    const juce::Colour bandColour = selected ? colours.accent : colours.accent2;
    g.setColour(b.enabled ? bandColour.withAlpha(static_cast<juce::uint8>(0xD9)) : colours.panel);
    g.fillEllipse(circle);
    if (selected)
        g.setColour(juce::Colours::white);
    else
        g.setColour(b.enabled ? bandColour : colours.textMuted);
    g.drawEllipse(circle, selected ? 2.0f : 1.2f);

    g.setFont(uiFont(10.0f, true));
    g.setColour(b.enabled ? juce::Colours::white : colours.textDim);
    // Handles are labelled from 1, as band index + 1.
    g.drawText(vmp::translate(juce::String(band + 1)), circle, juce::Justification::centred, false);
}

}  // namespace vmp::ui
