/*
 * Draws one chain block as a rounded card whose colours, detail line and orange reduction bar
 * follow its last state, and runs its action on a completed left click. setState stores a new
 * state and repaints only when something visible changed, so the page can call it every frame.
 */
#include "ui/pages/SignalChainPageBlock.h"

#include <algorithm>
#include <cmath>

#include "i18n/Translation.h"
#include "ui/look/Palette.h"

namespace vmp::ui {
namespace {
constexpr float kCorner = 8.0f;
// A reduction between -0.2 dB and 0 draws no bar.
constexpr float kMinVisibleReductionDb = -0.2f;
// A reduction of 20 dB or more fills the whole bar.
constexpr float kFullBarDb = 20.0f;
}  // namespace

SignalChainPage::Block::Block(const juce::String& title, std::function<void()> onClick)
    : title_(title), onClick_(std::move(onClick)) {}

bool SignalChainPage::Block::setState(const BlockState& state) {
    // Reduction changes of up to 0.1 dB count as no change, so small meter movement does not
    // trigger a repaint.
    if (state.active == state_.active && state.detail == state_.detail &&
        std::abs(state.reductionDb - state_.reductionDb) <= 0.1f)
        return false;
    state_ = state;
    repaint();
    return true;
}

void SignalChainPage::Block::paint(juce::Graphics& g) {
    const auto& p = palette();
    const bool active = state_.active;
    // The card is inset 2 px on each side; sizes are clamped at zero so that a tiny block gets no
    // negative extents.
    const int fw = std::max(getWidth() - 4, 0);
    const int fh = std::max(getHeight() - 4, 0);
    const auto card = juce::Rectangle<int>(2, 2, fw, fh).toFloat();
    g.setColour(active ? p.field : p.panel);
    g.fillRoundedRectangle(card, kCorner);
    g.setColour(active ? p.accent : p.border);
    g.drawRoundedRectangle(card, kCorner, active ? 1.6f : 1.0f);

    const int textWidth = std::max(fw - 20, 0);
    g.setFont(uiFont(14.0f, true));
    g.setColour(active ? p.text : p.textMuted);
    g.drawText(vmp::translate(title_), 12, 8, textWidth, std::min(std::max(fh - 12, 0), 20),
               juce::Justification::centredLeft, false);

    g.setFont(uiFont(12.0f));
    g.setColour(p.textDim);
    // An inactive block replaces its detail with the bypass text; either text is translated and
    // fitted into at most two lines.
    g.drawFittedText(vmp::translate(active ? state_.detail : juce::String("umgangen (Bypass)")), 12, 30,
                     textWidth, std::max(fh - 34, 0), juce::Justification::topLeft, 2);

    if (active && state_.reductionDb < kMinVisibleReductionDb) {
        // Example: -5 dB gives 5 / 20 = 0.25 of the width fw - 20; below -20 dB the bar stays
        // full.
        const float share = std::clamp(-state_.reductionDb / kFullBarDb, 0.0f, 1.0f);
        g.setColour(p.orange);
        g.fillRoundedRectangle(12.0f, static_cast<float>(fh - 7), share * static_cast<float>(fw - 20), 4.0f,
                               2.0f);
    }
}

// A press dragged off the block and released elsewhere is a cancelled click.
void SignalChainPage::Block::mouseUp(const juce::MouseEvent& event) {
    // Only a left-button release runs the action, and only on blocks that were given one.
    if (onClick_ && event.mods.isLeftButtonDown() && getLocalBounds().contains(event.getPosition()))
        onClick_();
}

}  // namespace vmp::ui
