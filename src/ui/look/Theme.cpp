/*
 * Turns the current palette into colours for a JUCE LookAndFeel_V4: first a colour scheme built
 * from the palette, then individual component colour ids laid over it. applyThemeFromSettings
 * reads the theme and accent settings, has applyTheme fill the palette, and only then maps it onto
 * the look and feel, so the palette is always set before the mapping reads it.
 */
#include "ui/look/Theme.h"

#include <vector>

#include "ui/look/Palette.h"

namespace vmp::ui {
namespace {

// About 35 % opaque: the accent tint behind selected menu items and text.
constexpr juce::uint8 kHighlightAlpha = 0x59;

// The nine colours follow LookAndFeel_V4's ColourScheme order: window background, widget
// background, menu background, outline, default text, default fill, highlighted text, highlighted
// fill, menu text; swapping two moves a colour into another role.
juce::LookAndFeel_V4::ColourScheme schemeFromPalette(const Palette& p) {
    // A dark palette uses white highlighted text so it stays readable over the accent tint; a
    // light palette keeps its normal text colour.
    const juce::Colour highlightedText = p.isDark ? juce::Colours::white : p.text;
    return {p.background, p.field,  p.panel,         p.border,
            p.text,       p.accent, highlightedText, p.accent.withAlpha(kHighlightAlpha),
            p.text};
}

struct ColourIdEntry {
    int id;
    juce::Colour colour;
};

// Each entry overrides whatever the scheme gave the same id; the two transparent slider text-box
// colours hide that box's background and outline.
std::vector<ColourIdEntry> colourIdTable(const Palette& p) {
    using namespace juce;
    return {{ResizableWindow::backgroundColourId, p.background},
            {Label::textColourId, p.text},
            {TextButton::buttonColourId, p.field},
            {TextButton::buttonOnColourId, p.accent},
            {TextButton::textColourOffId, p.text},
            {TextButton::textColourOnId, Colours::white},
            {ComboBox::backgroundColourId, p.field},
            {ComboBox::outlineColourId, p.border},
            {ComboBox::textColourId, p.text},
            {ComboBox::arrowColourId, p.textDim},
            {PopupMenu::backgroundColourId, p.panel},
            {PopupMenu::highlightedBackgroundColourId, p.accent.withAlpha(kHighlightAlpha)},
            {Slider::textBoxTextColourId, p.text},
            {Slider::textBoxOutlineColourId, kTransparent},
            {Slider::textBoxBackgroundColourId, kTransparent},
            {Slider::rotarySliderFillColourId, p.accent},
            {Slider::trackColourId, p.accent},
            {TextEditor::backgroundColourId, p.field},
            {TextEditor::outlineColourId, p.border},
            {TextEditor::focusedOutlineColourId, p.accent},
            {TextEditor::textColourId, p.text},
            {ListBox::backgroundColourId, p.panel},
            {ListBox::outlineColourId, p.border},
            {ScrollBar::thumbColourId, p.border},
            {ToggleButton::textColourId, p.text},
            {TooltipWindow::backgroundColourId, p.field},
            {TooltipWindow::textColourId, p.text},
            {ProgressBar::backgroundColourId, p.field},
            {ProgressBar::foregroundColourId, p.accent},
            {AlertWindow::backgroundColourId, p.panel},
            {AlertWindow::textColourId, p.text},
            {AlertWindow::outlineColourId, p.border}};
}

}  // namespace

void applyLookAndFeelColours(juce::LookAndFeel_V4& lookAndFeel) {
    const Palette& p = palette();
    lookAndFeel.setColourScheme(schemeFromPalette(p));
    // The ids must follow setColourScheme, which sets the scheme-driven colours again and would
    // otherwise overwrite these entries.
    for (const auto& entry : colourIdTable(p)) lookAndFeel.setColour(entry.id, entry.colour);
}

juce::Colour accentFromSetting(const juce::String& setting) {
    // Only seven-character values are read: substring(1) drops the first character, unchecked, and
    // "ff" makes the colour opaque, so "#3A7BFF" becomes 0xFF3A7BFF. Any other length gives a
    // default Colour, which counts as no custom accent.
    if (setting.length() != 7) return {};
    return juce::Colour(static_cast<juce::uint32>(("ff" + setting.substring(1)).getHexValue32()));
}

void applyThemeFromSettings(const juce::PropertiesFile& settings, juce::LookAndFeel_V4& lookAndFeel,
                            const std::function<bool()>& systemPrefersDark) {
    const juce::String theme = settings.getValue("theme", "light");
    // A missing "theme" counts as light, and so does any value other than "dark" or "system";
    // systemPrefersDark is called only for "system".
    const bool dark = theme == "dark" || (theme == "system" && systemPrefersDark());
    applyTheme(dark, accentFromSetting(settings.getValue("accentColour")));
    applyLookAndFeelColours(lookAndFeel);
}

}  // namespace vmp::ui
