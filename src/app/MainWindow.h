#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

#include "state/AppState.h"
#include "ui/OnlineServices.h"
#include "ui/main/MainComponent.h"

namespace vmp {

// The program's window around the main component. Closing it hides it to
// the tray (once with a hint) or, without close-to-tray, quits the program.
// Created invisible. Message thread only.
class MainWindow : public juce::DocumentWindow {
  public:
    static constexpr int kMinWidth = 1020, kMinHeight = 680, kMaxWidth = 4000, kMaxHeight = 3000;

    // onHidden runs after the close button hid the window; trayAvailable
    // tells whether a hidden program stays reachable.
    MainWindow(AppState& state, ui::OnlineServices online, std::function<void()> onHidden,
               std::function<bool()> trayAvailable);
    ~MainWindow() override;

    ui::MainComponent& mainComponent() { return *content_; }

    void closeButtonPressed() override;

  private:
    void storeWindowState();
    void showTrayHintOnce();

    AppState& state_;
    ui::MainComponent* content_;
    std::function<void()> onHidden_;
    std::function<bool()> trayAvailable_;
};

}  // namespace vmp
