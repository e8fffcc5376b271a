/*
 * Tests for MainComponent's navigation across kPageCount pages in the three UI modes, and for
 * muting by key and by button. Each test builds a MainComponent on the fixture's state_. The
 * component follows mode changes made to state_ after it is built: it hides or shows buttons and
 * leaves a page that is no longer listed. Muting goes through state_->params().input.mute, and the
 * mute button's toggle catches up only on later ticks.
 */
#include "ui/main/MainComponent.h"

#include "tests/ui/main/UiTestSupport.h"

namespace vmp::ui {
namespace {

using MainComponentTest = test::StateWithInterface;

// Collects the indices of the visible navigation buttons in page order. This lets a test compare
// the whole set at once.
std::vector<int> visibleNavButtons(MainComponent& main) {
    std::vector<int> visible;
    for (int i = 0; i < kPageCount; ++i)
        if (main.navButton(i).isVisible()) visible.push_back(i);
    return visible;
}

TEST_F(MainComponentTest, SimpleModeListsEightButtonsWithoutGaps) {
    state_->setUiMode(0);
    MainComponent main(*state_, online());
    const auto visible = visibleNavButtons(main);
    // Simple mode shows 8 of the 12 pages. Pages 3, 4, 5 and 9 are left out.
    EXPECT_EQ(visible, (std::vector<int>{0, 1, 2, 6, 7, 8, 10, 11}));
    // Visible buttons are stacked with no gaps for hidden pages. They start at y 72 and are each
    // 42 high with a 44 step, so the eighth starts at 72 + 7 × 44 = 380.
    int y = 72;
    for (int index : visible) {
        EXPECT_EQ(main.navButton(index).getBounds(), juce::Rectangle<int>(0, y, 236, 42)) << "page " << index;
        y += 44;
    }
    // Changing the mode on the live component reveals all 12 buttons without building it again.
    state_->setUiMode(2);
    EXPECT_EQ(visibleNavButtons(main).size(), 12u);
}

TEST_F(MainComponentTest, ShowPageClampsAndSwitchesToAdvancedWhenNeeded) {
    struct Case {
        int modeBefore, request, shown, modeAfter;
    };
    // Each row gives the mode before, the requested page, the page shown and the mode after.
    // Asking for a page Simple mode hides raises the mode to 1. Out-of-range requests are clamped
    // to 0..11 and leave the mode alone.
    const Case cases[] = {
        {0, 4, 4, 1},    // dynamics is not in Simple mode
        {0, 12, 11, 0},  // clamped to the account page
        {0, -3, 0, 0},  {2, 9, 9, 2}, {1, 7, 7, 1},
    };
    for (const auto& c : cases) {
        state_->setUiMode(c.modeBefore);
        MainComponent main(*state_, online());
        main.showPage(c.request);
        EXPECT_EQ(main.currentPage(), c.shown) << "request " << c.request;
        EXPECT_EQ(state_->uiMode(), c.modeAfter) << "request " << c.request;
        for (int i = 0; i < kPageCount; ++i) {
            EXPECT_EQ(main.page(i).isVisible(), i == c.shown);
            EXPECT_EQ(main.navButton(i).getToggleState(), i == c.shown);
        }
    }
}

TEST_F(MainComponentTest, LeavingStudioModeOnTheSignalChainFallsBackToTheDashboard) {
    state_->setUiMode(2);
    MainComponent main(*state_, online());
    main.showPage(9);
    state_->setUiMode(0);
    EXPECT_EQ(main.currentPage(), 0);
    EXPECT_TRUE(main.page(0).isVisible());
    EXPECT_FALSE(main.navButton(9).isVisible());
}

TEST_F(MainComponentTest, NavigationButtonClickShowsItsPage) {
    MainComponent main(*state_, online());
    main.navButton(7).triggerClick();
    // The click is delivered through the message loop, so it is run for 50 ms before the page is
    // checked.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    EXPECT_EQ(main.currentPage(), 7);
}

TEST_F(MainComponentTest, CtrlMTwiceRestoresTheMuteStateAndTheButtonFollows) {
    MainComponent main(*state_, online());
    const juce::KeyPress ctrlM('m', juce::ModifierKeys::ctrlModifier, 0);
    ASSERT_FALSE(state_->params().input.mute);

    EXPECT_TRUE(main.keyPressed(ctrlM));
    EXPECT_TRUE(state_->params().input.mute);
    // The button's toggle follows the state only when the component ticks, not at once.
    for (int tick = 0; tick < 8; ++tick) main.tick();
    EXPECT_TRUE(main.muteButton().getToggleState());

    EXPECT_TRUE(main.keyPressed(ctrlM));
    EXPECT_FALSE(state_->params().input.mute);
    for (int tick = 0; tick < 8; ++tick) main.tick();
    EXPECT_FALSE(main.muteButton().getToggleState());
    // Plain m without Ctrl is not handled, so keyPressed returns false.
    EXPECT_FALSE(main.keyPressed(juce::KeyPress('m')));
}

TEST_F(MainComponentTest, MuteButtonMutesThroughTheState) {
    MainComponent main(*state_, online());
    main.muteButton().triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    EXPECT_TRUE(state_->params().input.mute);
}

}  // namespace
}  // namespace vmp::ui
