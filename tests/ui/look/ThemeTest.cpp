// The theme read from the settings, the palette it fills and the colours the
// look and feel takes from it.
#include "ui/look/Theme.h"

#include <gtest/gtest.h>

#include "tests/support/TemporaryPath.h"
#include "tests/ui/look/LookTestSupport.h"
#include "ui/look/Palette.h"
#include "ui/look/StudioLookAndFeel.h"

namespace vmp::ui {
namespace {

// The set's own accent pairs. A theme falls back to these when no usable accent is stored: the
// light pair for light, the dark pair for dark.
const juce::Colour kLightAccent{0xFF6D4AFF}, kLightAccent2{0xFF2F7CF6};
const juce::Colour kDarkAccent{0xFF8B7CFF}, kDarkAccent2{0xFF4FA3FF};

// A negative delay means PropertiesFile never saves on its own after a change. The temporary
// settings file is written only if something saves it explicitly.
juce::PropertiesFile::Options neverSaved() {
    juce::PropertiesFile::Options options;
    options.millisecondsBeforeSaving = -1;
    return options;
}

class ThemeFromSettings : public test::LookTest {
  protected:
    // Clearing the needs-save flag keeps the settings from being written back when the member is
    // destroyed after this body runs. That way the file deleted here stays deleted.
    ~ThemeFromSettings() override {
        settings_.setNeedsToBeSaved(false);
        file_.deleteFile();
    }

    // Applies the stored choice with the desktop's preference given, counting
    // how often the desktop was asked.
    void apply(bool desktopDark) {
        // The callback answers with desktopDark and counts each call. This lets a test check
        // whether the theme choice consulted the desktop at all.
        applyThemeFromSettings(settings_, lookAndFeel_, [this, desktopDark] {
            ++desktopQueries_;
            return desktopDark;
        });
    }

    // file_ is declared before settings_, so it is already built when settings_ is made from it.
    // Each fixture gets its own unique path.
    juce::File file_ = vmp::test::uniqueTemporaryPath("theme-test", ".settings");
    juce::PropertiesFile settings_{file_, neverSaved()};
    juce::LookAndFeel_V4 lookAndFeel_;
    int desktopQueries_ = 0;
};

TEST_F(ThemeFromSettings, OnlyTheExactWordsChooseDarkAndOnlySystemAsksTheDesktop) {
    struct Case {
        const char* theme;  // nullptr: not stored
        bool desktopDark;
        bool dark;
        int queries;
    };
    // Each row gives the stored theme, the desktop preference, the expected darkness and the
    // expected number of desktop queries. Only the exact words "dark" and "system" leave light.
    // Case changes, trailing spaces and the empty string all give light with no query. "system"
    // follows the desktop and asks it exactly once.
    const Case cases[] = {
        {nullptr, true, false, 0},   {"light", true, false, 0},  {"dark", false, true, 0},
        {"Dark", true, false, 0},    {"dark ", true, false, 0},  {"system", true, true, 1},
        {"system", false, false, 1}, {"System", true, false, 0}, {"", true, false, 0},
    };
    for (const auto& c : cases) {
        const juce::String label = c.theme == nullptr ? "(none)" : c.theme;
        SCOPED_TRACE(
            ("theme \"" + label + "\", desktop " + (c.desktopDark ? "dark" : "light")).toStdString());
        // The key is removed first so that a row with no stored theme does not inherit the
        // previous row's value.
        settings_.removeValue("theme");
        if (c.theme != nullptr) settings_.setValue("theme", c.theme);
        desktopQueries_ = 0;
        // The palette is first set to the opposite of the expected result, so the checks can pass
        // only if apply actually changes it.
        applyTheme(!c.dark);
        apply(c.desktopDark);
        EXPECT_EQ(palette().isDark, c.dark);
        // 0xFF17191E is the dark background and 0xFFF4F6FA the light one.
        EXPECT_EQ(palette().background, juce::Colour(c.dark ? 0xFF17191E : 0xFFF4F6FA));
        // apply must also push the palette into the given look and feel, not only into palette().
        EXPECT_EQ(lookAndFeel_.findColour(juce::ResizableWindow::backgroundColourId), palette().background);
        EXPECT_EQ(desktopQueries_, c.queries);
    }
}

// The second accent: hue turned by 0.08 of a turn, brightness scaled by 0.95
// (light) or 1.1 (dark) and capped at 1, saturation and alpha kept.
void expectDerivedAccent2(juce::Colour accent, juce::Colour accent2, bool dark) {
    float hue = 0, saturation = 0, brightness = 0, hue2 = 0, saturation2 = 0, brightness2 = 0;
    accent.getHSB(hue, saturation, brightness);
    accent2.getHSB(hue2, saturation2, brightness2);
    // fmod of the difference plus 1 wraps the hue turn into [0, 1), so a turn that crosses zero
    // counts forward. For example, hue 0.95 and hue2 0.03 give 0.08, which is 28.8 degrees.
    const float turn = std::fmod(hue2 - hue + 1.0f, 1.0f);
    // The tolerance of one degree absorbs rounding, since the colours are held in 8-bit channels.
    EXPECT_NEAR(turn * 360.0f, 28.8f, 1.0f);
    EXPECT_NEAR(saturation2, saturation, 0.01f);
    // For a dark theme, a brightness of 0.95 times 1.1 gives 1.045, which is capped to 1. For a
    // light theme, 0.95 scales to about 0.90.
    EXPECT_NEAR(brightness2, std::min(brightness * (dark ? 1.1f : 0.95f), 1.0f), 0.005f);
    EXPECT_EQ(accent2.getAlpha(), 0xFF);
}

TEST_F(ThemeFromSettings, AStoredAccentOfSevenCharactersReplacesTheAccentAndDerivesTheSecond) {
    struct Case {
        const char* stored;
        bool dark;
        juce::uint32 accent;  // 0: the set's own accents
    };
    // Only values of exactly seven characters take effect. Six characters, eight characters, the
    // empty string and a seven-digit value without the leading character all fall back to the
    // theme's own pair.
    const Case cases[] = {
        {"#12AB34", false, 0xFF12AB34},
        {"#12AB34", true, 0xFF12AB34},
        {"#12ab34", false, 0xFF12AB34},  // hexadecimal digits in either case
        {"X12AB34", false, 0xFF12AB34},  // the first character is dropped, whatever it is
        {"#F2552C", true, 0xFFF2552C},   // bright: 1.1 times its brightness is capped at 1
        {"#F2552C", false, 0xFFF2552C},
        {"#12AB3", false, 0},
        {"#12AB3", true, 0},
        {"", false, 0},
        {"", true, 0},
        {"#12AB345", false, 0},
        {"12AB34", true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("accent \"") + c.stored + "\", " + (c.dark ? "dark" : "light"));
        // Both keys are overwritten on every row, so no row depends on the one before it.
        settings_.setValue("theme", c.dark ? "dark" : "light");
        settings_.setValue("accentColour", c.stored);
        // The desktop answer does not matter here, because the theme is stored as a fixed word.
        apply(false);
        if (c.accent == 0) {
            EXPECT_EQ(palette().accent, c.dark ? kDarkAccent : kLightAccent);
            EXPECT_EQ(palette().accent2, c.dark ? kDarkAccent2 : kLightAccent2);
        } else {
            EXPECT_EQ(palette().accent, juce::Colour(c.accent));
            expectDerivedAccent2(palette().accent, palette().accent2, c.dark);
        }
        // In both branches, the slider track in the look and feel follows whichever accent the
        // palette ends up with.
        EXPECT_EQ(lookAndFeel_.findColour(juce::Slider::trackColourId), palette().accent);
    }
}

// Each test gets a fresh fixture with no accentColour stored. Each apply therefore takes the set's
// own pair for the stored theme, and switching the theme switches both accents.
TEST_F(ThemeFromSettings, WithoutCustomAccentLightToDarkSwitchesBothAccents) {
    settings_.setValue("theme", "light");
    apply(false);
    EXPECT_EQ(palette().accent, kLightAccent);
    EXPECT_EQ(palette().accent2, kLightAccent2);

    settings_.setValue("theme", "dark");
    apply(false);
    EXPECT_EQ(palette().accent, kDarkAccent);
    EXPECT_EQ(palette().accent2, kDarkAccent2);
}

// Each colour id of the framework and the palette entry it must carry.
struct IdCase {
    const char* name;
    int id;
    juce::Colour (*expected)(const Palette&);
};

// Most ids follow a palette entry. The "on" text of a button is fixed white in both themes. The
// menu highlight is the accent with alpha 0x59, which is 89 of 255. The slider text box outline
// and background are kTransparent.
const IdCase kIdCases[] = {
    {"window background", juce::ResizableWindow::backgroundColourId,
     [](const Palette& p) { return p.background; }},
    {"label text", juce::Label::textColourId, [](const Palette& p) { return p.text; }},
    {"button", juce::TextButton::buttonColourId, [](const Palette& p) { return p.field; }},
    {"button on", juce::TextButton::buttonOnColourId, [](const Palette& p) { return p.accent; }},
    {"button text on", juce::TextButton::textColourOnId,
     [](const Palette&) { return juce::Colour(0xFFFFFFFF); }},
    {"combo outline", juce::ComboBox::outlineColourId, [](const Palette& p) { return p.border; }},
    {"combo arrow", juce::ComboBox::arrowColourId, [](const Palette& p) { return p.textDim; }},
    {"menu background", juce::PopupMenu::backgroundColourId, [](const Palette& p) { return p.panel; }},
    {"menu highlight", juce::PopupMenu::highlightedBackgroundColourId,
     [](const Palette& p) { return p.accent.withAlpha(juce::uint8(0x59)); }},
    {"slider box outline", juce::Slider::textBoxOutlineColourId, [](const Palette&) { return kTransparent; }},
    {"slider box background", juce::Slider::textBoxBackgroundColourId,
     [](const Palette&) { return kTransparent; }},
    {"rotary fill", juce::Slider::rotarySliderFillColourId, [](const Palette& p) { return p.accent; }},
    {"editor background", juce::TextEditor::backgroundColourId, [](const Palette& p) { return p.field; }},
    {"editor focus", juce::TextEditor::focusedOutlineColourId, [](const Palette& p) { return p.accent; }},
    {"list background", juce::ListBox::backgroundColourId, [](const Palette& p) { return p.panel; }},
    {"scroll thumb", juce::ScrollBar::thumbColourId, [](const Palette& p) { return p.border; }},
    {"toggle text", juce::ToggleButton::textColourId, [](const Palette& p) { return p.text; }},
    {"tooltip background", juce::TooltipWindow::backgroundColourId, [](const Palette& p) { return p.field; }},
    {"tooltip text", juce::TooltipWindow::textColourId, [](const Palette& p) { return p.text; }},
    {"progress foreground", juce::ProgressBar::foregroundColourId, [](const Palette& p) { return p.accent; }},
    {"alert background", juce::AlertWindow::backgroundColourId, [](const Palette& p) { return p.panel; }},
    {"alert outline", juce::AlertWindow::outlineColourId, [](const Palette& p) { return p.border; }},
};

// palette() is read at call time, so ids are checked against whichever theme was applied last.
void expectColourIds(juce::LookAndFeel_V4& lookAndFeel) {
    for (const auto& c : kIdCases) EXPECT_EQ(lookAndFeel.findColour(c.id), c.expected(palette())) << c.name;
}

// Besides the per-id colours, the LookAndFeel_V4 colour scheme must carry the palette too.
// Highlighted text is white only in the dark theme and the normal text colour in the light one.
void expectColourScheme(juce::LookAndFeel_V4& lookAndFeel) {
    using Scheme = juce::LookAndFeel_V4::ColourScheme;
    const Palette& p = palette();
    const std::pair<Scheme::UIColour, juce::Colour> entries[] = {
        {Scheme::windowBackground, p.background},
        {Scheme::widgetBackground, p.field},
        {Scheme::menuBackground, p.panel},
        {Scheme::outline, p.border},
        {Scheme::defaultText, p.text},
        {Scheme::defaultFill, p.accent},
        {Scheme::highlightedText, p.isDark ? juce::Colours::white : p.text},
        {Scheme::highlightedFill, p.accent.withAlpha(juce::uint8(0x59))},
        {Scheme::menuText, p.text},
    };
    const auto scheme = lookAndFeel.getCurrentColourScheme();
    for (const auto& [entry, colour] : entries)
        EXPECT_EQ(scheme.getUIColour(entry), colour) << "scheme entry " << entry;
}

TEST_F(ThemeFromSettings, TheLookAndFeelCarriesThePaletteInEveryColourIdAndSchemeEntry) {
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        settings_.setValue("theme", dark ? "dark" : "light");
        // A custom accent is used in both themes, so the accent-based ids are checked against a
        // stored colour rather than a set's own one.
        settings_.setValue("accentColour", "#0EA5A4");
        apply(false);
        expectColourIds(lookAndFeel_);
        expectColourScheme(lookAndFeel_);
    }
}

TEST_F(ThemeFromSettings, TheStudioLookAndFeelTakesThePaletteWhenItIsMade) {
    // The palette is set to dark with a custom accent before the look and feel exists. The checks
    // show that StudioLookAndFeel's constructor takes the current palette without any apply call.
    applyTheme(true, juce::Colour(0xFFE0336E));
    StudioLookAndFeel studio;
    expectColourIds(studio);
    expectColourScheme(studio);
}

}  // namespace
}  // namespace vmp::ui
