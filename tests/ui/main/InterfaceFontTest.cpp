#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/look/Palette.h"

namespace vmp::ui {
namespace {

// The framework draws a missing character as an empty box: every character
// the interface's texts use must be in the one interface typeface.
TEST(InterfaceFont, HasEveryCharacterTheTextsUse) {
    juce::ScopedJuceInitialiser_GUI gui;
    const auto characters = juce::String::fromUTF8("äöüÄÖÜß→−·…★☆–•");
    for (const bool bold : {false, true}) {
        const auto font = uiFont(14.0f, bold);
        auto typeface = font.getTypefacePtr();
        ASSERT_NE(typeface, nullptr);
        for (int i = 0; i < characters.length(); ++i) {
            const juce::String character = characters.substring(i, i + 1);
            juce::Array<int> glyphs;
            juce::Array<float> offsets;
            typeface->getGlyphPositions(character, glyphs, offsets);
            ASSERT_EQ(glyphs.size(), 1) << character;
            EXPECT_NE(glyphs[0], 0) << "no glyph for " << character << " in " << font.getTypefaceName();
            juce::Path outline;
            typeface->getOutlineForGlyph(glyphs[0], outline);
            EXPECT_FALSE(outline.isEmpty()) << character;
        }
    }
}

}  // namespace
}  // namespace vmp::ui
