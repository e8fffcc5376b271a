#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "ui/controls/MessageLine.h"
#include "ui/controls/Section.h"

namespace vmp::ui {

// One of the account page's four cards: its own controls, a status line,
// and its share of the page update. Message thread only.
class AccountPageSection : public Section {
  public:
    using Tone = MessageLine::Tone;

    AccountPageSection(const juce::String& title, const juce::String& description);

    // Recomputes texts, states and visibility from the managers.
    virtual void update() {}
    // Places the controls for this width and returns the height the card needs.
    virtual int layOut(int width) = 0;

    MessageLine& status() { return status_; }

    // Set by the page: runs the whole page update.
    std::function<void()> onPageUpdate;

  protected:
    // The managers tell their listeners right after an operation's
    // completion, and that page update would replace the completion's
    // message at once: the message is shown after it.
    void showAfterUpdate(const juce::String& german, Tone tone);
    void requestPageUpdate();

    // Places the visible ones of these (component, width) left to right at y;
    // returns the x after the last.
    static int placeRow(const std::vector<std::pair<juce::Component*, int>>& row, int x, int y, int height);
    // A hint line whose text starts where the status line's does.
    static std::unique_ptr<juce::Label> makeFlushHint(const juce::String& german);

    static constexpr int kGap = 10;
    static constexpr int kButtonHeight = 32;
    static constexpr int kStatusHeight = 36;
    static constexpr int kBottom = 14;

  private:
    MessageLine status_;
};

}  // namespace vmp::ui
