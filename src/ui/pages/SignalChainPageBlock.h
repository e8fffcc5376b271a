#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

#include "ui/pages/SignalChainPage.h"

namespace vmp::ui {

// One stage of the chain: a card with its title, a one-line state and the
// current reduction; a click runs its action. Message thread only.
class SignalChainPage::Block : public juce::Component {
  public:
    Block(const juce::String& title, std::function<void()> onClick);

    // Repaints only when the flag or the text changed or the reduction moved
    // by more than 0.1 dB; returns whether it did.
    bool setState(const BlockState& state);

    const juce::String& title() const { return title_; }
    bool isActive() const { return state_.active; }
    const juce::String& detail() const { return state_.detail; }
    float reductionDb() const { return state_.reductionDb; }

    void paint(juce::Graphics& g) override;
    void mouseUp(const juce::MouseEvent& event) override;

  private:
    const juce::String title_;
    std::function<void()> onClick_;
    BlockState state_;
};

}  // namespace vmp::ui
