/*
 * Feeds the preset list box from the page's entries, painting each row and passing selection
 * changes and double-clicks back to the page.
 */
#include "ui/pages/PresetsPageModel.h"

#include "i18n/Translation.h"
#include "ui/look/Palette.h"

namespace vmp::ui {
namespace {

// The mark is a shape, not a glyph: no interface font has to carry a star.
constexpr float kStarCentreX = 15.0f;
constexpr float kStarCentreY = 14.0f;
constexpr int kNameX = 28;

void paintStar(juce::Graphics& g, juce::Colour colour) {
    juce::Path star;
    star.addStar({kStarCentreX, kStarCentreY}, 5, 2.6f, 6.5f);
    g.setColour(colour);
    g.fillPath(star);
}

}  // namespace

int PresetsPage::Model::getNumRows() {
    return static_cast<int>(page_.entries().size());
}

void PresetsPage::Model::paintListBoxItem(int row, juce::Graphics& g, int width, int, bool selected) {
    // Rows outside the current entries are left unpainted, since the list box can ask for rows
    // beyond the count.
    if (row < 0 || row >= getNumRows()) return;
    const PresetInfo& entry = page_.entries()[static_cast<std::size_t>(row)];
    const Palette& p = palette();
    if (selected) g.fillAll(p.accent.withAlpha(static_cast<juce::uint8>(0x40)));

    // The active preset is found by comparing names with the page's currentName.
    const bool active = entry.name == page_.currentName();
    if (active) paintStar(g, p.accent);
    g.setFont(uiFont(15.0f, active));
    g.setColour(active ? p.accent : p.text);
    // The name stops 106 pixels before the right edge, leaving room for the kind label drawn from
    // width - 100.
    g.drawText(translateName(entry.name), kNameX, 4, width - 106 - kNameX, 20,
               juce::Justification::centredLeft, true);

    g.setFont(uiFont(12.0f));
    g.setColour(p.textDim);
    g.drawText(vmp::translate(entry.description), kNameX, 24, width - 14 - kNameX, 16,
               juce::Justification::centredLeft, true);

    g.setColour(entry.isFactory ? p.textMuted : p.accent2);
    g.drawText(vmp::translate(entry.isFactory ? "Werk" : "Eigenes"), width - 100, 4, 88, 20,
               juce::Justification::centredRight, false);
}

void PresetsPage::Model::selectedRowsChanged(int) {
    // A new selection refreshes the details text and the delete button's state.
    page_.updateSummary();
}

void PresetsPage::Model::listBoxItemDoubleClicked(int, const juce::MouseEvent&) {
    // Goes through the load button so a double-click behaves exactly like pressing it.
    page_.loadButton().triggerClick();
}

}  // namespace vmp::ui
