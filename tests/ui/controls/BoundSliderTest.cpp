// A knob bound to a parameter follows every change, except while the user
// holds it. Holding needs the framework's own mouse source, so the press goes
// through a desktop window whose peer has no native window.
#include <gtest/gtest.h>

#include "tests/ui/controls/ControlTestSupport.h"
#include "ui/Page.h"
#include "ui/controls/Knob.h"

namespace vmp::ui {
namespace {

// Hands mouse events to the framework's mouse source for one desktop
// component; screen and component coordinates are the same.
class HeadlessPeer : public juce::ComponentPeer {
  public:
    // The peer passes events from the test straight to the framework's mouse source. Nothing is
    // shown on a screen, so the overrides below do nothing or report fixed values.
    HeadlessPeer(juce::Component& target, int windowStyle) : ComponentPeer(target, windowStyle) {}

    // A press carries the left-button modifier. A release carries no buttons, which the mouse
    // source reads as the button going up.
    void press(juce::Point<float> at) { send(at, juce::ModifierKeys::leftButtonModifier); }
    void release(juce::Point<float> at) { send(at, juce::ModifierKeys()); }

    void* getNativeHandle() const override { return nullptr; }
    void setVisible(bool) override {}
    void setTitle(const juce::String&) override {}
    void setBounds(const juce::Rectangle<int>&, bool) override {}
    // The bounds come from the component, so contains() and the hit test agree with its local
    // bounds.
    juce::Rectangle<int> getBounds() const override { return component.getBounds(); }
    // Screen and component coordinates are the same here. With the window at the content's own
    // origin (0, 0 in these tests), a point such as knobCentre_ lands at that same point inside
    // the knob.
    juce::Point<float> localToGlobal(juce::Point<float> p) override { return p; }
    juce::Point<float> globalToLocal(juce::Point<float> p) override { return p; }
    void setMinimised(bool) override {}
    bool isMinimised() const override { return false; }
    void setFullScreen(bool) override {}
    bool isFullScreen() const override { return false; }
    void setIcon(const juce::Image&) override {}
    bool contains(juce::Point<int> p, bool) const override { return component.getLocalBounds().contains(p); }
    OptionalBorderSize getFrameSizeIfPresent() const override { return {}; }
    juce::BorderSize<int> getFrameSize() const override { return {}; }
    bool setAlwaysOnTop(bool) override { return false; }
    void toFront(bool) override {}
    void toBehind(ComponentPeer*) override {}
    bool isFocused() const override { return false; }
    void grabFocus() override {}
    void textInputRequired(juce::Point<int>, juce::TextInputTarget&) override {}
    void repaint(const juce::Rectangle<int>&) override {}
    void performAnyPendingRepaintsNow() override {}
    void setAlpha(float) override {}
    juce::StringArray getAvailableRenderingEngines() override { return {}; }

  private:
    // Each call goes through handleMouseEvent as a real mouse, stamped with the current time, so
    // the framework tracks the press as it would a user's.
    void send(juce::Point<float> at, juce::ModifierKeys buttons) {
        handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at, buttons,
                         juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                         juce::Time::currentTimeMillis());
    }
};

// A top-level component on the desktop without a screen.
class HeadlessWindow : public juce::Component {
  public:
    // The window takes the content's bounds, so window coordinates match the content's when the
    // content sits at 0, 0. addToDesktop() calls createNewPeer(), so the peer exists once the
    // constructor returns.
    explicit HeadlessWindow(juce::Component& content) {
        setBounds(content.getBounds());
        addAndMakeVisible(content);
        setVisible(true);
        addToDesktop(0);
    }

    // The cast holds because createNewPeer() only ever makes a HeadlessPeer, and the constructor
    // has already added the window to the desktop.
    HeadlessPeer& peer() { return *static_cast<HeadlessPeer*>(getPeer()); }

  private:
    juce::ComponentPeer* createNewPeer(int windowStyle, void*) override {
        return new HeadlessPeer(*this, windowStyle);
    }
};

class RatioPage : public Page {
  public:
    // The slider is bound to "comp.ratio", so it follows that parameter and writes it back. The
    // content height is fixed because no layout is tested.
    explicit RatioPage(AppState& state) : Page(state) { bindSlider(ratio.slider(), "comp.ratio"); }
    int contentHeightFor(int) override { return 100; }

    // The range is 1 to 20 in steps of 0.1, with the suffix ":1", a skew midpoint of 4 and one
    // decimal, in the argument order KnobTest uses.
    Knob ratio{"Ratio", 1.0, 20.0, 0.1, ":1", 4.0, 1};
};

class BoundSliderTest : public test::StateLookTest {
  protected:
    // The bounds are the knob's usual 84 × 94. One parametersChanged() makes the slider show the
    // state's current value before each test starts.
    BoundSliderTest() {
        page_.ratio.setBounds(0, 0, 84, 94);
        page_.parametersChanged();
    }

    void setRatio(float ratio) {
        state_->editParams([ratio](ChainParams& p) { p.comp.ratio = ratio; });
    }

    double shown() { return page_.ratio.slider().getValue(); }

    RatioPage page_{*state_};
    // The middle of the rotary part, above the value box.
    const juce::Point<float> knobCentre_{42.0f, 46.0f};
};

// No parametersChanged() call comes between setRatio and the check, so the slider picks up the
// edit by itself. A synchronous slider change then reaches the stored parameter and marks the
// state modified.
TEST_F(BoundSliderTest, FollowsEveryParameterChangeAndWritesItsOwnThroughTheState) {
    setRatio(7.5f);
    EXPECT_DOUBLE_EQ(shown(), 7.5);

    page_.ratio.slider().setValue(2.5, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(state_->params().comp.ratio, 2.5f);
    EXPECT_TRUE(state_->isModified());
}

// While the button is held, the state takes 9 but the slider keeps showing 3. The explicit
// parametersChanged() after the release shows 9, which confirms the held knob was skipped rather
// than the refresh lost.
TEST_F(BoundSliderTest, AHeldKnobIsNotMovedByARefreshUntilItIsReleased) {
    setRatio(3.0f);
    // This makes page_.ratio a child of the window, which gives it a peer that the press can go
    // through.
    HeadlessWindow window(page_.ratio);
    auto& peer = window.peer();
    peer.press(knobCentre_);
    // ASSERT, because the rest of the test means nothing if the press was not registered as a held
    // button.
    ASSERT_TRUE(page_.ratio.slider().isMouseButtonDown());

    setRatio(9.0f);
    EXPECT_DOUBLE_EQ(shown(), 3.0);
    EXPECT_FLOAT_EQ(state_->params().comp.ratio, 9.0f);

    peer.release(knobCentre_);
    ASSERT_FALSE(page_.ratio.slider().isMouseButtonDown());
    page_.parametersChanged();
    EXPECT_DOUBLE_EQ(shown(), 9.0);
}

}  // namespace
}  // namespace vmp::ui
