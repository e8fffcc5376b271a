/*
 * Keeps a text composer and a tone, and re-runs the composer on every paint, so the line follows
 * the active language. show wraps a German text in a composer that translates it; showComposed
 * takes any composer.
 */
#include "ui/controls/MessageLine.h"

#include "i18n/Translation.h"
#include "ui/look/Palette.h"

namespace vmp::ui {

MessageLine::MessageLine() {
    // Takes no mouse clicks, so clicks reach what lies beneath.
    setInterceptsMouseClicks(false, false);
}

void MessageLine::show(const juce::String& german, Tone tone) {
    // The German text is captured by value, so the caller's string need not outlive the call.
    showComposed([german] { return vmp::translate(german); }, tone);
}

void MessageLine::showComposed(std::function<juce::String()> compose, Tone tone) {
    compose_ = std::move(compose);
    tone_ = tone;
    repaint();
}

juce::String MessageLine::text() const {
    // Before the first show there is no composer, and the line paints empty.
    return compose_ ? compose_() : juce::String();
}

juce::Colour MessageLine::colour() const {
    const Palette& p = palette();
    // Dim, and any value outside the listed tones, falls through to the dim text colour.
    switch (tone_) {
        case Tone::Text:
            return p.text;
        case Tone::Good:
            return p.good;
        case Tone::Warn:
            return p.warn;
        case Tone::Bad:
            return p.bad;
        case Tone::Accent:
            return p.accent2;
        case Tone::Dim:
            break;
    }
    return p.textDim;
}

void MessageLine::paint(juce::Graphics& g) {
    g.setFont(uiFont(13.5f));
    g.setColour(colour());
    // At most two lines, never squeezed horizontally.
    g.drawFittedText(text(), getLocalBounds(), juce::Justification::topLeft, 2, 1.0f);
}

}  // namespace vmp::ui
