// The status tile and the hint label.
#include "ui/controls/StatusTile.h"

#include <gtest/gtest.h>

#include "tests/ui/controls/ControlTestSupport.h"
#include "ui/controls/HintLabel.h"

namespace vmp::ui {
namespace {

using test::nearColour;
using test::render;

class StatusTileTest : public test::LookTest {};

// Without a value, the dot at (16, 18) takes the palette's muted text colour each time it is
// painted. A value then fixes the dot to its own colour, and the tile's lower part stays the panel
// colour.
TEST_F(StatusTileTest, TheDotFollowsThePaletteUntilAValueSetsItsColour) {
    StatusTile tile("Latenz");
    tile.setBounds(0, 0, 200, 80);
    EXPECT_TRUE(tile.value().isEmpty());
    EXPECT_TRUE(nearColour(render(tile).getPixelAt(16, 18), palette().textMuted));

    // Read when painted: a theme change shows at the next paint.
    applyTheme(true);
    EXPECT_TRUE(nearColour(render(tile).getPixelAt(16, 18), palette().textMuted));

    tile.setTileValue("12 ms", juce::Colour(0xFF3ECF8E));
    EXPECT_EQ(tile.value(), "12 ms");
    EXPECT_EQ(tile.dotColour(), juce::Colour(0xFF3ECF8E));
    const juce::Image image = render(tile);
    EXPECT_TRUE(nearColour(image.getPixelAt(16, 18), juce::Colour(0xFF3ECF8E)));
    EXPECT_TRUE(nearColour(image.getPixelAt(100, 75), palette().panel));
}

// The hint label is 13 px and not bold, in the dim text colour, aligned top left. A minimum
// horizontal scale of 1 means its text is never compressed to fit.
TEST_F(StatusTileTest, AHintLabelIsDimTopLeftAndNeverSqueezed) {
    const auto label = makeHintLabel("Hinweis");
    EXPECT_EQ(label->getText(), "Hinweis");
    EXPECT_FLOAT_EQ(label->getFont().getHeight(), 13.0f);
    EXPECT_FALSE(label->getFont().isBold());
    EXPECT_EQ(label->findColour(juce::Label::textColourId), palette().textDim);
    EXPECT_EQ(label->getJustificationType(), juce::Justification(juce::Justification::topLeft));
    EXPECT_FLOAT_EQ(label->getMinimumHorizontalScale(), 1.0f);
}

}  // namespace
}  // namespace vmp::ui
