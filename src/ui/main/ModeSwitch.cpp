/*
 * Draws the three-segment interface mode selector and turns a click into a mode. Painting and hit
 * testing both split the width into equal thirds, so the segment drawn at an x is the one a click
 * there selects; the current mode is read from AppState on every paint.
 */
#include "ui/main/ModeSwitch.h"

#include "i18n/Translation.h"
#include "ui/look/Palette.h"

namespace vmp::ui {

MainComponent::ModeSwitch::ModeSwitch(AppState& state) : state_(state) {}

void MainComponent::ModeSwitch::paint(juce::Graphics& g) {
    static const char* const kLabels[] = {"Einfach", "Erweitert", "Studio"};
    const Palette& p = palette();
    g.setColour(p.field);
    g.fillRoundedRectangle(getLocalBounds().toFloat(), 8.0f);

    const float segment = static_cast<float>(getWidth()) / 3.0f;
    const int mode = state_.uiMode();
    for (int j = 0; j < 3; ++j) {
        const juce::Rectangle<float> inner(static_cast<float>(j) * segment + 3.0f, 3.0f, segment - 6.0f,
                                           static_cast<float>(getHeight() - 6));
        const bool current = j == mode;
        if (current) {
            g.setColour(p.accent);
            g.fillRoundedRectangle(inner, 6.0f);
        }
        g.setColour(current ? juce::Colours::white : p.textDim);
        g.setFont(uiFont(13.0f, current));
        g.drawText(vmp::translate(kLabels[j]), inner, juce::Justification::centred, true);
    }
}

void MainComponent::ModeSwitch::mouseUp(const juce::MouseEvent& event) {
    const float segment = static_cast<float>(getWidth()) / 3.0f;
    // The click's x picks the third: on the 270 px switch, x 150 gives floor(150 / 90) = 1,
    // Advanced; jlimit keeps releases at or past the edges within 0 to 2.
    const int mode = juce::jlimit(0, 2, static_cast<int>(std::floor(static_cast<float>(event.x) / segment)));
    state_.setUiMode(mode);
    repaint();
}

}  // namespace vmp::ui
