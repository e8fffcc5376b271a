// The accent swatches: the stored text of a colour, the selection read from
// the stored setting, the painting and the click.
#include "ui/look/AccentSwatch.h"

#include <gtest/gtest.h>

#include "tests/ui/look/LookTestSupport.h"
#include "ui/look/Palette.h"
#include "ui/look/Theme.h"

namespace vmp::ui {
namespace {

using test::nearColour;
using test::render;

// The text is "#" and six upper-case hex digits. Any non-zero alpha is stored as opaque. Alpha 0
// stores an empty text, even for black.
TEST(AccentSettingText, IsHashAndSixUpperCaseDigitsOrEmptyWithoutAlpha) {
    const std::pair<juce::uint32, const char*> cases[] = {
        {0xFF12AB34, "#12AB34"}, {0xFF0EA5A4, "#0EA5A4"}, {0xFF000000, "#000000"},
        {0xFFFFFFFF, "#FFFFFF"}, {0x80123456, "#123456"},  // any alpha stores as opaque
        {0x00123456, ""},        {0x00000000, ""},
    };
    for (const auto& [argb, text] : cases)
        EXPECT_EQ(accentSettingText(juce::Colour(argb)), text) << std::hex << argb;
}

// Every entry of kAccentSwatches must survive writing and reading back.
TEST(AccentSettingText, EverySwatchColourReadsBackAsItself) {
    for (const auto argb : kAccentSwatches)
        EXPECT_EQ(accentFromSetting(accentSettingText(juce::Colour(argb))), juce::Colour(argb))
            << std::hex << argb;
}

class Swatch : public test::LookTest {};

// Lower-case digits still select the swatch. Five digits, a trailing space or an empty text do
// not, since they do not read back as teal.
TEST_F(Swatch, IsSelectedExactlyWhenTheStoredAccentReadsAsItsColour) {
    const juce::Colour teal(0xFF0EA5A4);
    const std::pair<const char*, bool> cases[] = {
        {"#0EA5A4", true}, {"#0ea5a4", true}, {"#0EA5A5", false},
        {"#0EA5A", false}, {"", false},       {"#0EA5A4 ", false},
    };
    for (const auto& [stored, selected] : cases)
        EXPECT_EQ(AccentSwatch(teal, stored).isSelected(), selected) << stored;
}

// The click's callback is checked only after 100 ms of the message loop have run, so it may arrive
// asynchronously. It must come exactly once, with upper-case text.
TEST_F(Swatch, AClickHandsTheSettingTextToTheOwner) {
    AccentSwatch swatch(juce::Colour(0xFFE0336E), "");
    juce::String chosen;
    int calls = 0;
    swatch.onChoose = [&](const juce::String& setting) {
        chosen = setting;
        ++calls;
    };
    swatch.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(100);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(chosen, "#E0336E");
}

// The selected ring (text colour) wins over the hover ring (muted text). A disabled swatch draws
// no ring and fills at 35 % alpha. The ring pixel gets a tolerance of 40 because of the line's
// anti-aliasing.
TEST_F(Swatch, PaintsItsCircleAndARingForSelectionOrHover) {
    const juce::Colour colour(0xFF16A34A);
    const Palette& p = palette();
    struct Case {
        const char* name;
        bool selected, hover, enabled;
        juce::Colour ring, fill;
    };
    const Case cases[] = {
        {"plain", false, false, true, kTransparent, colour},
        {"hover", false, true, true, p.textMuted, colour},
        {"selected", true, false, true, p.text, colour},
        {"selected under the mouse", true, true, true, p.text, colour},
        {"disabled", false, false, false, kTransparent, colour.withAlpha(0.35f)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AccentSwatch swatch(colour, c.selected ? accentSettingText(colour) : "");
        swatch.setBounds(0, 0, 30, 30);
        swatch.setEnabled(c.enabled);
        swatch.setState(c.hover ? juce::Button::buttonOver : juce::Button::buttonNormal);
        const juce::Image image = render(swatch);
        // The ring's centre line runs 1.5 px inside the edge, the circle starts 3 px inside.
        EXPECT_TRUE(nearColour(image.getPixelAt(15, 1), c.ring, 40));
        EXPECT_TRUE(nearColour(image.getPixelAt(15, 15), c.fill));
        EXPECT_EQ(image.getPixelAt(0, 0).getAlpha(), 0) << "a circle, not a square";
    }

    // In a 34 × 28 cell the circle takes the smaller side and is centred, so (4, 14) lies outside
    // it and the centre is filled.
    AccentSwatch wide(colour, "");
    wide.setBounds(0, 0, 34, 28);
    const juce::Image image = render(wide);
    EXPECT_EQ(image.getPixelAt(4, 14).getAlpha(), 0) << "a circle in a wide cell, not an oval";
    EXPECT_TRUE(nearColour(image.getPixelAt(17, 14), colour));
}

}  // namespace
}  // namespace vmp::ui
