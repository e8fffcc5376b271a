#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

#include "account/UpdateManager.h"
#include "state/AppState.h"
#include "ui/OnlineServices.h"
#include "ui/Page.h"
#include "ui/main/PageTable.h"
#include "ui/main/StatusLine.h"

namespace vmp::ui {

// The content of the main window: side bar with the page buttons, header
// with status line, mode switch, update and mute buttons, and the twelve
// pages, of which the visible one is refreshed every 41 ms. Message thread only.
class MainComponent : public juce::Component, private AppState::Listener, private juce::Timer {
  public:
    class NavButton;
    class ModeSwitch;

    static constexpr int kWidth = 1320;
    static constexpr int kHeight = 860;

    MainComponent(AppState& state, OnlineServices online);
    ~MainComponent() override;

    // Shows a page, switching to Advanced first when the mode lacks it.
    void showPage(int index);
    int currentPage() const { return current_; }
    bool isPageAvailable(int index) const;
    Page& page(int index) { return *pages_[static_cast<std::size_t>(index)]; }
    // The button that selects a page.
    juce::Button& navButton(int index);
    juce::Button& muteButton() { return mute_; }
    juce::Button& updateButton() { return update_; }
    const StatusLine& statusLine() const { return status_; }

    // One refresh of the visible page; every eighth also updates the header.
    void tick();
    // Status line, update button and mute button from the engine, state and update manager.
    void refreshHeader();

    void paint(juce::Graphics& g) override;
    void resized() override;
    bool keyPressed(const juce::KeyPress& key) override;

  private:
    void timerCallback() override { tick(); }
    void stateChanged() override;
    void uiModeChanged() override;
    void updateNavVisibility();
    juce::Colour statusColour() const;

    void refreshUpdateButton();

    AppState& state_;
    UpdateManager& updates_;
    juce::TextButton update_;
    std::unique_ptr<ModeSwitch> modeSwitch_;
    juce::TextButton mute_{"Stumm"};
    juce::TooltipWindow tooltips_{this};
    juce::Image logo_;
    std::array<std::unique_ptr<Page>, kPageCount> pages_;
    std::array<std::unique_ptr<NavButton>, kPageCount> nav_;
    int current_ = 0;
    StatusLine status_;
};

}  // namespace vmp::ui
