/*
 * Paints the before/after card: a title, then for each row a wrapped label on the left and two
 * bars, before above after, each with a caption to its right. Rows sit kRowPitch apart from
 * kFirstBaseLine. barX and barWidth derive from one label column width, so every bar lines up.
 * setRows replaces the rows and repaints.
 */
#include "ui/views/ImprovementView.h"

#include <algorithm>

#include "i18n/Translation.h"
#include "ui/look/Palette.h"

namespace vmp::ui {
namespace {

constexpr float kCorner = 10.0f;
constexpr int kMargin = 14;
constexpr int kBarHeight = 12;
constexpr int kCaptionWidth = 140;
constexpr int kMinFilled = 6;

// A third of the width, at most 230 px. At 900 px wide this gives 230, so bars start at 252.
int labelWidth(int width) {
    return std::min(width / 3, 230);
}

}  // namespace

void ImprovementView::setRows(std::vector<ImprovementRow> rows) {
    rows_ = std::move(rows);
    repaint();
}

int ImprovementView::barX() const {
    return labelWidth(getWidth()) + 22;
}

int ImprovementView::barWidth() const {
    // Room left after the label column and the 140 px caption with its 10 px gap, never negative.
    // At 900 px: 900 − 252 − 150 = 498.
    return std::max(getWidth() - barX() - (kCaptionWidth + 10), 0);
}

void ImprovementView::paint(juce::Graphics& g) {
    const auto& colours = palette();
    g.setColour(colours.panel);
    g.fillRoundedRectangle(getLocalBounds().toFloat(), kCorner);
    g.setColour(colours.text);
    g.setFont(uiFont(13.5f, true));
    g.drawText(vmp::translate(juce::String::fromUTF8("Vorher → Nachher (gemessen an deiner Aufnahme)")),
               kMargin, 6, getWidth() - 2 * kMargin, 18, juce::Justification::centredLeft, true);
    for (std::size_t i = 0; i < rows_.size(); ++i)
        paintRow(g, rows_[i], kFirstBaseLine + kRowPitch * static_cast<int>(i));
}

void ImprovementView::paintRow(juce::Graphics& g, const ImprovementRow& row, int baseLine) const {
    const auto& colours = palette();
    g.setColour(colours.text);
    g.setFont(uiFont(13.0f));
    g.drawFittedText(vmp::translate(row.label), kMargin, baseLine - 21, labelWidth(getWidth()), 36,
                     juce::Justification::centredLeft, 2, 1.0f);
    // The before bar sits 18 px above the row's baseline and the after bar on it. The German
    // prefix is joined to the value before translation.
    paintBar(g, baseLine - 18, row.beforeFraction, colours.textDim, "vorher " + row.before, false);
    paintBar(g, baseLine, row.afterFraction, colours.accent, "nachher " + row.after, true);
}

void ImprovementView::paintBar(juce::Graphics& g, int top, float fraction, juce::Colour colour,
                               const juce::String& caption, bool bold) const {
    const auto& colours = palette();
    const int x = barX();
    const int width = barWidth();
    g.setColour(colours.textMuted.withAlpha(0.18f));
    g.fillRoundedRectangle(juce::Rectangle<int>(x, top, width, kBarHeight).toFloat(), kBarHeight / 2.0f);
    // The filled part is width × fraction but never under 6 px, so even a tiny value leaves a
    // visible stub.
    const int filled = std::max(juce::roundToInt(static_cast<float>(width) * fraction), kMinFilled);
    g.setColour(colour);
    g.fillRoundedRectangle(juce::Rectangle<int>(x, top, filled, kBarHeight).toFloat(), kBarHeight / 2.0f);
    g.setColour(bold ? colours.text : colours.textDim);
    g.setFont(uiFont(12.5f, bold));
    g.drawText(vmp::translate(caption), x + width + 10, top - 3, kCaptionWidth, 18,
               juce::Justification::centredLeft, true);
}

}  // namespace vmp::ui
