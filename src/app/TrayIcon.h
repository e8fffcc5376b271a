#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>
#include <memory>
#include <vector>

#include "platform/TrayHost.h"
#include "state/AppState.h"

namespace vmp {

// The icon in the desktop's notification area with its menu of quick
// switches. On Linux it is a StatusNotifierItem of the platform layer; where
// the system has none, the framework's own tray icon. Message thread only.
class TrayIcon {
  public:
    TrayIcon(AppState& state, std::function<void()> showWindow, std::function<void()> quit);
    ~TrayIcon();

    // Whether the desktop shows the icon, so a hidden window can be reopened.
    bool isAvailable() const;
    // The menu as it would open now, with the ticks of the current state.
    std::vector<TrayMenuItem> buildMenu();

  private:
    class FrameworkIcon;

    AppState& state_;
    std::function<void()> showWindow_;
    std::function<void()> quit_;
    std::unique_ptr<TrayHost> host_;
    std::unique_ptr<FrameworkIcon> frameworkIcon_;
};

}  // namespace vmp
