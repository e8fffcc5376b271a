/*
 * Shows only a page title, translated each time it is painted, so a change of language appears on
 * the next repaint.
 */
#include "ui/pages/PlaceholderPage.h"

#include "i18n/Translation.h"
#include "ui/look/Palette.h"

namespace vmp::ui {

PlaceholderPage::PlaceholderPage(AppState& state, const juce::String& title) : Page(state), heading_(title) {
    content().addAndMakeVisible(heading_);
}

int PlaceholderPage::contentHeightFor(int width) {
    heading_.setBounds(24, 20, width - 48, 40);
    // Fixed height: the 20 pixel top margin, the 40 pixel heading and 20 pixels below it.
    return 80;
}

void PlaceholderPage::Heading::paint(juce::Graphics& g) {
    g.setColour(palette().text);
    g.setFont(uiFont(22.0f, true));
    g.drawText(vmp::translate(title_), getLocalBounds(), juce::Justification::centredLeft, true);
}

}  // namespace vmp::ui
