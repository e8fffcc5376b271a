#pragma once

#include <functional>
#include <memory>

#include "app/MainWindow.h"

namespace vmp {

// Owns the main window while it exists: shows it on demand, throws it away
// once hidden, and rebuilds it after a theme, accent or language change.
// Message thread only.
class WindowHost {
  public:
    // applyTheme fills the palette from the settings; trayAvailable tells
    // whether a hidden window can be brought back.
    WindowHost(AppState& state, ui::OnlineServices online, std::function<void()> applyTheme,
               std::function<bool()> trayAvailable);
    ~WindowHost();

    // Creates the window when there is none and brings it to the front.
    void showMainWindow();
    // The rebuild itself; ui::rebuildInterface posts it.
    void rebuildInterface();
    MainWindow* window() { return window_.get(); }

  private:
    void deleteWindowIfHidden();

    AppState& state_;
    ui::OnlineServices online_;
    std::function<void()> applyTheme_;
    std::function<bool()> trayAvailable_;
    std::unique_ptr<MainWindow> window_;
    // Posted deletions check it, so they never outlive the host.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vmp
