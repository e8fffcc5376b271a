// The section card: its switch, the flow of items into rows, the header and
// side components, and the height it asks for.
#include "ui/controls/Section.h"

#include <gtest/gtest.h>

#include <array>

#include "tests/ui/controls/ControlTestSupport.h"

namespace vmp::ui {
namespace {

// Three plain items plus a header and a side component, reused across the tests.
class SectionTest : public test::LookTest {
  protected:
    std::array<juce::Component, 3> items_;
    juce::Component header_;
    juce::Component side_;
};

// The items are 120 wide, 8 px apart, with a 16 px margin on each side. Rows are 94 high at a 100
// px pitch. Three items need 376 px: that fits in 468 but not in 300.
TEST_F(SectionTest, ThreeItemsThatDoNotFitWrapIntoTwoRowsAndTheHeightGrowsByOneRow) {
    Section section("Kompressor", "Gleicht aus.");
    for (auto& item : items_) section.addItem(item, 120);
    // 500 wide leaves 468 for the items: one row; 332 leaves 300: 248 + 128 does not fit.
    EXPECT_EQ(section.preferredHeight(332) - section.preferredHeight(500), 100);

    section.setBounds(0, 0, 332, section.preferredHeight(332));
    EXPECT_EQ(items_[0].getBounds(), juce::Rectangle<int>(16, 78, 120, 94));
    EXPECT_EQ(items_[1].getBounds(), juce::Rectangle<int>(144, 78, 120, 94));
    EXPECT_EQ(items_[2].getBounds(), juce::Rectangle<int>(16, 178, 120, 94));
    // At least 12 px stay free under the last row.
    EXPECT_LE(items_[2].getBottom(), section.getHeight() - 12);

    section.setBounds(0, 0, 500, section.preferredHeight(500));
    EXPECT_EQ(items_[2].getBounds(), juce::Rectangle<int>(272, 78, 120, 94));
    for (auto& item : items_) EXPECT_TRUE(item.isVisible());
}

// As the cases show, a card with a description and no items is 90 high, and the description adds
// 38. Each row adds 100, and a header adds its height plus 8. The second side argument is a width,
// and a side lifts the item area to at least 120. A 230 px side leaves 338 of the 568, which is
// too few for 376, so two rows. At width 40 each item takes its own row.
TEST_F(SectionTest, PreferredHeightCountsHeaderSideAndDescription) {
    struct Case {
        const char* what;
        bool description;
        int header;  // 0: none
        int side;    // 0: none
        int items;
        int width;
        int expected;
    };
    const Case cases[] = {
        {"one row", true, 0, 0, 2, 600, 90 + 100},
        {"no description", false, 0, 0, 2, 600, 90 + 100 - 38},
        {"no items", true, 0, 0, 0, 600, 90},
        {"header", true, 60, 0, 2, 600, 60 + 98 + 100},
        {"side lifts one row to 120", true, 0, 40, 2, 600, 90 + 120},
        {"side without items", false, 0, 230, 0, 600, 90 + 120 - 38},
        {"side narrows the rows", true, 0, 230, 3, 600, 90 + 200},
        {"narrow width counts as 100", true, 0, 0, 3, 40, 90 + 300},
    };
    for (const auto& c : cases) {
        Section section("Titel", c.description ? "Beschreibung" : "");
        std::array<juce::Component, 3> items;
        for (int i = 0; i < c.items; ++i) section.addItem(items[static_cast<size_t>(i)], 120);
        if (c.header > 0) section.setHeaderComponent(header_, c.header);
        if (c.side > 0) section.setSideComponent(side_, c.side);
        EXPECT_EQ(section.preferredHeight(c.width), c.expected) << c.what;
    }
}

// The header spans the inner 608 px at y 78. The side is 240 wide at the right edge, leaving 368
// for items. Three items need 376, so the third wraps to y 246.
TEST_F(SectionTest, HeaderSpansTheTopAndTheSideTakesTheRightEdge) {
    Section section("Kompressor", "Gleicht aus.", true);
    section.setHeaderComponent(header_, 60);
    section.setSideComponent(side_, 240);
    for (auto& item : items_) section.addItem(item, 120);
    section.setBounds(0, 0, 640, 400);

    EXPECT_EQ(header_.getBounds(), juce::Rectangle<int>(16, 78, 608, 60));
    // Below the header and its gap: y 146; 608 − 240 leaves 368 for items.
    EXPECT_EQ(side_.getBounds(), juce::Rectangle<int>(16 + 368, 146, 240, 400 - 12 - 146));
    EXPECT_EQ(items_[1].getBounds(), juce::Rectangle<int>(144, 146, 120, 94));
    EXPECT_EQ(items_[2].getBounds(), juce::Rectangle<int>(16, 246, 120, 94));

    // The side keeps at least 100 px of height even when the card is short.
    section.setBounds(0, 0, 640, 160);
    // At 160 px the space left under the header would be smaller, but the side is held at 100.
    EXPECT_EQ(side_.getHeight(), 100);
}

// The switch is 96 × 24 at y 10, its right edge 14 px in from the card's 500. A card built without
// the switch does not parent it.
TEST_F(SectionTest, TheSwitchIsAnActiveToggleAtTheTopRightOnlyWhenAsked) {
    Section with("Gate", "", true);
    with.setBounds(0, 0, 500, 200);
    EXPECT_TRUE(with.activeSwitch().isVisible());
    EXPECT_EQ(with.activeSwitch().getParentComponent(), &with);
    EXPECT_EQ(with.activeSwitch().getButtonText(), "Aktiv");
    EXPECT_EQ(with.activeSwitch().getBounds(), juce::Rectangle<int>(390, 10, 96, 24));

    Section without("Gate");
    EXPECT_FALSE(without.hasSwitch());
    EXPECT_EQ(without.activeSwitch().getParentComponent(), nullptr);
}

// The centre is the panel colour. The top edge is the border at alpha 0xB2 over the panel, within
// 3 steps. The corner pixel stays fully transparent.
TEST_F(SectionTest, PaintsAPanelCardWithAnOutline) {
    Section section("Kompressor");
    section.setBounds(0, 0, 300, 150);
    const juce::Image image = test::render(section);
    EXPECT_TRUE(test::nearColour(image.getPixelAt(150, 100), palette().panel));
    const auto outline =
        palette().panel.overlaidWith(palette().border.withAlpha(static_cast<juce::uint8>(0xB2)));
    EXPECT_TRUE(test::nearColour(image.getPixelAt(150, 0), outline, 3));
    EXPECT_EQ(image.getPixelAt(0, 0).getAlpha(), 0);  // rounded corner
}

}  // namespace
}  // namespace vmp::ui
