// The before/after bars: their lengths follow the fractions, with a visible minimum.
#include "ui/views/ImprovementView.h"

#include <gtest/gtest.h>

#include "tests/ui/look/LookTestSupport.h"

namespace vmp::ui {
namespace {

using test::nearColour;
using test::render;

class ImprovementViewTest : public test::LookTest {
  protected:
    ImprovementViewTest() { view_.setBounds(0, 0, 600, 220); }

    // How far the after bar of the row is filled with the accent colour, in pixels from the bar's start.
    int filledAfterBar(int row) {
        const auto image = render(view_);
        const int y = ImprovementView::kFirstBaseLine + ImprovementView::kRowPitch * row + 6;
        int x = view_.barX() + 3;
        while (x < view_.barX() + view_.barWidth() && nearColour(image.getPixelAt(x, y), palette().accent, 8))
            ++x;
        return x - view_.barX();
    }

    ImprovementView view_;
};

TEST_F(ImprovementViewTest, BarLengthsFollowTheFractionsOfEachRow) {
    // 600 px: labels 200, bars from 222 over 228 px, captions after them.
    ASSERT_EQ(view_.barX(), 222);
    ASSERT_EQ(view_.barWidth(), 228);
    view_.setRows({{"Eins", "-40,0 dB", "-60,0 dB", 0.6f, 0.5f}, {"Zwei", "-35,0 dB", "stumm", 0.5f, 0.03f}});
    EXPECT_NEAR(filledAfterBar(0), 114, 2);
    EXPECT_NEAR(filledAfterBar(1), 6, 1);  // at least 6 px even for the smallest fraction

    view_.setRows({{"Eins", "-40,0 dB", "-60,0 dB", 0.6f, 1.0f}});
    EXPECT_NEAR(filledAfterBar(0), 228, 2);
}

TEST_F(ImprovementViewTest, TheBeforeBarIsDrawnInTheSecondaryColourAboveTheAfterBar) {
    view_.setRows({{"Eins", "-40,0 dB", "-60,0 dB", 0.5f, 0.5f}});
    const auto image = render(view_);
    const int x = view_.barX() + 40;
    EXPECT_TRUE(nearColour(image.getPixelAt(x, ImprovementView::kFirstBaseLine - 12), palette().textDim, 8));
    EXPECT_TRUE(nearColour(image.getPixelAt(x, ImprovementView::kFirstBaseLine + 6), palette().accent, 8));
}

}  // namespace
}  // namespace vmp::ui
