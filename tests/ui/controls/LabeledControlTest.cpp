// A caption above a control: the control keeps at most 30 px below an 8 px gap.
#include "ui/controls/LabeledControl.h"

#include <gtest/gtest.h>

#include "tests/ui/controls/ControlTestSupport.h"

namespace vmp::ui {
namespace {

class LabeledControlTest : public test::LookTest {};

// The caption is 18 high, or the whole height when less than that. The control starts 8 below it
// and gets at most 30 px. At 50 it gets 50 − 26 = 24; at 22 it starts at 22 with height 0; at 10
// the caption fills everything.
TEST_F(LabeledControlTest, PutsTheCaptionAboveAndGivesTheControlWhatIsLeftUpTo30Px) {
    struct Case {
        int height;
        juce::Rectangle<int> caption, control;
    };
    const Case cases[] = {
        {94, {0, 0, 190, 18}, {0, 26, 190, 30}},
        {50, {0, 0, 190, 18}, {0, 26, 190, 24}},
        {22, {0, 0, 190, 18}, {0, 22, 190, 0}},
        {10, {0, 0, 190, 10}, {0, 10, 190, 0}},
    };
    juce::ComboBox box;
    LabeledControl labeled("Modus", box);
    // The constructor makes the passed control a child of the labelled component.
    EXPECT_EQ(box.getParentComponent(), &labeled);
    EXPECT_EQ(labeled.caption().getText(), "Modus");
    for (const auto& c : cases) {
        labeled.setBounds(0, 0, 190, c.height);
        EXPECT_EQ(labeled.caption().getBounds(), c.caption) << c.height;
        EXPECT_EQ(box.getBounds(), c.control) << c.height;
    }
}

}  // namespace
}  // namespace vmp::ui
