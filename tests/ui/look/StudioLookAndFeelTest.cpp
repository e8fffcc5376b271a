// The look and feel drawn into images: switches, captions, knobs, message
// boxes, and the translation of what it draws.
#include "ui/look/StudioLookAndFeel.h"

#include <gtest/gtest.h>

#include "tests/ui/look/LookTestSupport.h"
#include "ui/look/Palette.h"
#if JUCE_WINDOWS
#include "tests/platform/windows/UnderWine.h"
#endif

namespace vmp::ui {
namespace {

using test::nearColour;
using test::render;
using test::sameImage;

// One look and feel shared by the components each test creates. It is built after LookTest has
// applied the light theme.
class StudioLook : public test::LookTest {
  protected:
    StudioLookAndFeel lookAndFeel_;
};

// Maps a level of 0 to 255 onto a grey of the same brightness, so the cases can quote their levels
// directly.
juce::Colour grey(juce::uint8 level) {
    return juce::Colour::greyLevel(static_cast<float>(level) / 255.0f);
}

TEST_F(StudioLook, ACaptionTooCloseToItsButtonBecomesWhiteOnDarkAndTextOnLight) {
    // A grey's perceived brightness is its level: the thresholds are 0.45 apart
    // and a background brightness of 0.6.
    struct Case {
        juce::Colour background, text, expected;
    };
    const juce::Colour text = palette().text;
    const Case cases[] = {
        {grey(0x20), grey(0x40), juce::Colours::white},                  // dark grey on dark
        {grey(0xF0), grey(0xC0), text},                                  // light grey on light
        {grey(0x20), grey(0xE0), grey(0xE0)},                            // enough contrast: kept
        {grey(0x10), grey(0x80), juce::Colours::white},                  // 0.44 apart
        {grey(0x10), grey(0x84), grey(0x84)},                            // 0.45 apart
        {grey(0x98), grey(0x80), juce::Colours::white},                  // background just below 0.6
        {grey(0x9A), grey(0x80), text},                                  // just above
        {grey(0x20).withAlpha(juce::uint8(0)), grey(0x40), grey(0x40)},  // no fill: kept
    };
    for (const auto& c : cases)
        EXPECT_EQ(readableCaptionColour(c.background, c.text), c.expected)
            << c.text.toDisplayString(true) << " on " << c.background.toDisplayString(true);
}

// The caption pixel farthest from the button's fill: the caption's colour
// where a glyph covers whole pixels.
juce::Colour captionInk(const juce::Image& image, juce::Colour fill) {
    // When no pixel differs from the fill, the fill itself is returned. The scan leaves out 4 px
    // at the top and bottom and 10 px at the sides, to avoid the button's edges.
    juce::Colour ink = fill;
    int farthest = -1;
    for (int y = 4; y < image.getHeight() - 4; ++y)
        for (int x = 10; x < image.getWidth() - 10; ++x) {
            const auto pixel = image.getPixelAt(x, y);
            const int distance = std::abs(pixel.getRed() - fill.getRed()) +
                                 std::abs(pixel.getGreen() - fill.getGreen()) +
                                 std::abs(pixel.getBlue() - fill.getBlue());
            if (distance > farthest) farthest = distance, ink = pixel;
        }
    return ink;
}

// These are the same contrast cases as above, now drawn: the button's darkest or brightest glyph
// pixel must be the readable colour, within 3 steps.
TEST_F(StudioLook, TextButtonsDrawTheReadableCaptionColour) {
    struct Case {
        juce::Colour fill, text, ink;
    };
    const Case cases[] = {{grey(0x20), grey(0x40), juce::Colours::white},
                          {grey(0xF0), grey(0xC0), palette().text},
                          {grey(0x20), grey(0xC0), grey(0xC0)}};
    for (const auto& c : cases) {
        juce::TextButton button("Einfach");
        button.setLookAndFeel(&lookAndFeel_);
        button.setBounds(0, 0, 140, 32);
        button.setColour(juce::TextButton::buttonColourId, c.fill);
        button.setColour(juce::TextButton::textColourOffId, c.text);
        EXPECT_TRUE(nearColour(captionInk(render(button), c.fill), c.ink, 3)) << c.text.toDisplayString(true);
    }
}

// On, the track is the accent; off, it is the border. Disabled, it is the border at half alpha
// with a half-transparent knob. Each sample is taken on the side away from the knob, and past x 36
// nothing is drawn.
TEST_F(StudioLook, ASwitchTrackShowsItsStateAndTurnsHalfTransparentBorderWhenDisabled) {
    const Palette& p = palette();
    struct Case {
        bool enabled, on;
        juce::Colour track;
    };
    const Case cases[] = {{true, true, p.accent},
                          {true, false, p.border},
                          {false, true, p.border.withAlpha(juce::uint8(128))},
                          {false, false, p.border.withAlpha(juce::uint8(128))}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.enabled ? "enabled, " : "disabled, ") + (c.on ? "on" : "off"));
        juce::ToggleButton toggle;
        toggle.setLookAndFeel(&lookAndFeel_);
        toggle.setBounds(0, 0, 160, 30);
        toggle.setToggleState(c.on, juce::dontSendNotification);
        toggle.setEnabled(c.enabled);
        const juce::Image image = render(toggle);
        // Track 2…36 × 6…24; the knob covers 20…34 when on and 4…18 when off.
        EXPECT_TRUE(nearColour(image.getPixelAt(c.on ? 10 : 27, 15), c.track));
        const auto knob = juce::Colours::white.withAlpha(juce::uint8(c.enabled ? 255 : 128));
        EXPECT_TRUE(nearColour(image.getPixelAt(c.on ? 27 : 11, 15), c.track.overlaidWith(knob), 4));
        EXPECT_EQ(image.getPixelAt(40, 15).getAlpha(), 0) << "nothing beyond the track";
    }
}

// −12…12 at 6 and 0…24 at 18 are both at proportion 0.75. The range around zero fills only from
// its middle (0.5) to 0.75, so 0.1 stays bare. The range from zero fills from its start. In both,
// 0.6 is filled and 0.9 is bare.
TEST_F(StudioLook, AKnobOverARangeAroundZeroFillsItsArcFromZero) {
    // At three quarters of the way, a range around zero fills from the middle:
    // the start of the arc stays a bare track.
    struct Case {
        double minimum, maximum, value;
        bool startFilled;
    };
    const Case cases[] = {{-12.0, 12.0, 6.0, false}, {0.0, 24.0, 18.0, true}};
    // The arc runs from 1.2π to 2.8π, a sweep of 1.6π.
    const float start = juce::MathConstants<float>::pi * 1.2f, end = juce::MathConstants<float>::pi * 2.8f;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.minimum);
        juce::Slider knob(juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
        knob.setLookAndFeel(&lookAndFeel_);
        knob.setRange(c.minimum, c.maximum);
        knob.setValue(c.value, juce::dontSendNotification);
        juce::Image image(juce::Image::ARGB, 100, 100, true);
        juce::Graphics g(image);
        lookAndFeel_.drawRotarySlider(g, 0, 0, 100, 100, 0.75f, start, end, knob);
        // The arc's centre line: radius 46 − 3 around (50, 50).
        const auto onArc = [&](float proportion) {
            // This is the point on the arc's centre line at the given share of the sweep,
            // truncated to a pixel.
            const auto point = juce::Point<float>(50.0f, 50.0f)
                                   .getPointOnCircumference(43.0f, start + proportion * (end - start));
            return image.getPixelAt(static_cast<int>(point.x), static_cast<int>(point.y));
        };
        EXPECT_TRUE(nearColour(onArc(0.1f), c.startFilled ? palette().accent : palette().border));
        EXPECT_TRUE(nearColour(onArc(0.6f), palette().accent));
        EXPECT_TRUE(nearColour(onArc(0.9f), palette().border));
    }
}

// Headless test processes have no screen, and a message box lays itself out
// against the screen it would appear on.
class ScopedTestScreen {
  public:
    // Adds one main display of 1600 × 1000. The destructor removes the last display, so screens
    // must be dropped in the reverse order of creation. The const_cast is needed because
    // getDisplays() returns a const reference.
    ScopedTestScreen() {
        juce::Displays::Display screen;
        screen.isMain = true;
        screen.totalArea = screen.userArea = {0, 0, 1600, 1000};
        displays().displays.add(screen);
    }
    ~ScopedTestScreen() { displays().displays.removeLast(); }

  private:
    static juce::Displays& displays() {
        return const_cast<juce::Displays&>(juce::Desktop::getInstance().getDisplays());
    }
};

// Collects only the window's direct TextButton children, in child order.
std::vector<juce::TextButton*> textButtons(juce::AlertWindow& window) {
    std::vector<juce::TextButton*> buttons;
    for (auto* child : window.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*>(child)) buttons.push_back(button);
    return buttons;
}

TEST_F(StudioLook, AMessageBoxHasAMarginOf25PxAroundTheFrameworksLayout) {
    // The framework's Windows window code finds no DXGI factory in Wine's
    // display-less prefix and crashes while it sets up a screen.
#if JUCE_WINDOWS
    if (::vmp::test::runningUnderWine()) GTEST_SKIP() << "needs a Windows display, which Wine here lacks";
#endif
    ScopedTestScreen screen;
    for (const int buttons : {1, 2, 3}) {
        SCOPED_TRACE(buttons);
        // The same arguments go once to our createAlertWindow and once to the LookAndFeel_V2
        // version on the same object. The unique_ptr owns the window that comes back.
        const auto make = [&](auto&& create) {
            return std::unique_ptr<juce::AlertWindow>(
                create("Hinweis", "Das Mikrofon ist nicht verbunden.", "Ja", "Nein", "Abbrechen",
                       juce::MessageBoxIconType::WarningIcon, buttons, nullptr));
        };
        const auto ours = make([&](auto&&... a) { return lookAndFeel_.createAlertWindow(a...); });
        const auto framework =
            make([&](auto&&... a) { return lookAndFeel_.LookAndFeel_V2::createAlertWindow(a...); });

        // Our box is the framework's box grown by 25 px on every side. Each button sits 25 px
        // further right and 40 px further down.
        EXPECT_EQ(ours->getBounds(), framework->getBounds().expanded(25));
        const auto ourButtons = textButtons(*ours), frameworkButtons = textButtons(*framework);
        // ASSERT, because the loop below indexes both lists.
        ASSERT_EQ(ourButtons.size(), static_cast<size_t>(buttons));
        ASSERT_EQ(frameworkButtons.size(), ourButtons.size());
        for (size_t i = 0; i < ourButtons.size(); ++i)
            EXPECT_EQ(ourButtons[i]->getBounds(),
                      frameworkButtons[i]->getBounds() + juce::Point<int>(25, 40));
    }
}

TEST_F(StudioLook, AMessageBoxIsBuiltFromTheTranslatedTexts) {
    // The framework's Windows window code finds no DXGI factory in Wine's
    // display-less prefix and crashes while it sets up a screen.
#if JUCE_WINDOWS
    if (::vmp::test::runningUnderWine()) GTEST_SKIP() << "needs a Windows display, which Wine here lacks";
#endif
    ScopedTestScreen screen;
    // Two buttons, no icon and no third button. All texts are read as UTF-8 so the German umlaut
    // survives.
    const auto make = [this](const char* title, const char* message, const char* yes, const char* no) {
        return std::unique_ptr<juce::AlertWindow>(lookAndFeel_.createAlertWindow(
            juce::String::fromUTF8(title), juce::String::fromUTF8(message), juce::String::fromUTF8(yes),
            juce::String::fromUTF8(no), {}, juce::MessageBoxIconType::NoIcon, 2, nullptr));
    };
    // Long enough to widen the box beyond its minimum width.
    const auto repeated = [](const std::string& text) {
        // Four copies joined by " · ".
        return text + " · " + text + " · " + text + " · " + text;
    };
    const std::string germanMessage = repeated("Mikrofon stummschalten (Strg+M)");
    const std::string englishMessage = repeated("Mute microphone (Ctrl+M)");
    // Built in English mode from German texts: the title and both buttons come out translated.
    setLanguage("en");
    const auto english = make("Mikrofon & Geräte", germanMessage.c_str(), "Einfach", "Erweitert");
    EXPECT_EQ(english->getName(), "Microphone & devices");
    const auto buttons = textButtons(*english);
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0]->getButtonText(), "Simple");
    EXPECT_EQ(buttons[1]->getButtonText(), "Advanced");

    // The message's width decides the box's: built from the English message,
    // it matches a box given the English texts in German mode.
    setLanguage("de");
    const auto given = make("Microphone & devices", englishMessage.c_str(), "Simple", "Advanced");
    // Equal bounds show the message is translated before the box is laid out.
    EXPECT_EQ(english->getBounds(), given->getBounds());
    EXPECT_NE(
        make("Mikrofon & Geräte", "Mikrofon stummschalten (Strg+M)", "Einfach", "Erweitert")->getBounds(),
        given->getBounds())
        << "the German message is wider";
}

// Draws a component holding a German text in English mode and the same
// component holding the English text in German mode.
template <typename Setup>
void expectDrawnTranslated(Setup setup, bool translated) {
    // Three images: German text in English mode, English text in German mode, and German text in
    // German mode. A translated draw makes the first two equal and the first and third differ; an
    // untranslated draw gives the opposite.
    setLanguage("en");
    const juce::Image english = render(*setup("Virtuelles Tonstudio"));
    setLanguage("de");
    const juce::Image german = render(*setup("Virtual recording studio"));
    const juce::Image untouched = render(*setup("Virtuelles Tonstudio"));
    EXPECT_EQ(sameImage(english, german), translated);
    EXPECT_EQ(sameImage(english, untouched), !translated);
}

TEST_F(StudioLook, CaptionsAndLabelsAreTranslatedWhenDrawnButEditableLabelsAreNot) {
    const auto textButton = [this](const char* text) {
        auto button = std::make_unique<juce::TextButton>(juce::String::fromUTF8(text));
        button->setLookAndFeel(&lookAndFeel_);
        button->setBounds(0, 0, 220, 30);
        return button;
    };
    const auto toggle = [this](const char* text) {
        auto button = std::make_unique<juce::ToggleButton>(juce::String::fromUTF8(text));
        button->setLookAndFeel(&lookAndFeel_);
        button->setBounds(0, 0, 240, 30);
        return button;
    };
    // Returns a factory of the same shape as the button lambdas, so expectDrawnTranslated takes
    // editable and plain labels alike.
    const auto label = [this](bool editable) {
        return [this, editable](const char* text) {
            auto made = std::make_unique<juce::Label>("", juce::String::fromUTF8(text));
            made->setLookAndFeel(&lookAndFeel_);
            made->setEditable(editable);
            made->setBounds(0, 0, 240, 24);
            return made;
        };
    };
    {
        SCOPED_TRACE("text button");
        expectDrawnTranslated(textButton, true);
    }
    {
        SCOPED_TRACE("toggle button");
        expectDrawnTranslated(toggle, true);
    }
    {
        SCOPED_TRACE("label");
        expectDrawnTranslated(label(false), true);
    }
    {
        SCOPED_TRACE("editable label");
        // An editable label keeps its text as it is, so the same German text draws the same in
        // both modes.
        expectDrawnTranslated(label(true), false);
    }
}

TEST_F(StudioLook, MenuItemsAndTooltipsAreDrawnTranslated) {
    // Each call paints into a fresh transparent 260 × 28 image, so the comparisons see only the
    // text that was drawn.
    const auto draw = [this](auto paint) {
        juce::Image image(juce::Image::ARGB, 260, 28, true);
        juce::Graphics g(image);
        paint(g);
        return image;
    };
    const auto menuItem = [&](const char* text) {
        return draw([&](juce::Graphics& g) {
            // The flags mean not a separator, active, highlighted, not ticked and no submenu, with
            // no shortcut, icon or text colour.
            lookAndFeel_.drawPopupMenuItem(g, {0, 0, 260, 28}, false, true, true, false, false,
                                           juce::String::fromUTF8(text), {}, nullptr, nullptr);
        });
    };
    const auto tooltip = [&](const char* text) {
        return draw(
            [&](juce::Graphics& g) { lookAndFeel_.drawTooltip(g, juce::String::fromUTF8(text), 260, 28); });
    };
    // Both English images are taken before switching back, because the language is process-wide.
    setLanguage("en");
    const juce::Image englishItem = menuItem("Virtuelles Tonstudio");
    const juce::Image englishTip = tooltip("Virtuelles Tonstudio");
    setLanguage("de");
    EXPECT_TRUE(sameImage(englishItem, menuItem("Virtual recording studio")));
    EXPECT_FALSE(sameImage(englishItem, menuItem("Virtuelles Tonstudio")));
    EXPECT_TRUE(sameImage(englishTip, tooltip("Virtual recording studio")));
    EXPECT_FALSE(sameImage(englishTip, tooltip("Virtuelles Tonstudio")));
}

// The ideal menu item width and the tooltip bounds must be measured on the translated text; the
// tooltip is placed at (100, 100) within 1600 × 1000.
TEST_F(StudioLook, MenuItemsAndTooltipsAreSizedForTheTranslatedText) {
    const auto menuItemWidth = [this](const char* text) {
        int width = 0, height = 0;
        lookAndFeel_.getIdealPopupMenuItemSize(juce::String::fromUTF8(text), false, 0, width, height);
        return width;
    };
    const auto tooltipBounds = [this](const char* text) {
        return lookAndFeel_.getTooltipBounds(juce::String::fromUTF8(text), {100, 100}, {0, 0, 1600, 1000});
    };
    setLanguage("en");
    const int englishItem = menuItemWidth("Virtuelles Tonstudio");
    const auto englishTip = tooltipBounds("Virtuelles Tonstudio");
    setLanguage("de");
    EXPECT_EQ(englishItem, menuItemWidth("Virtual recording studio"));
    EXPECT_NE(englishItem, menuItemWidth("Virtuelles Tonstudio"));
    EXPECT_EQ(englishTip, tooltipBounds("Virtual recording studio"));
    EXPECT_NE(englishTip, tooltipBounds("Virtuelles Tonstudio"));
}

}  // namespace
}  // namespace vmp::ui
