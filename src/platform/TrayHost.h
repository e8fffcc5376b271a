#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <vector>

namespace vmp {

// One entry of the tray menu, as plain data: the menu is shown by the desktop,
// not drawn by the program.
struct TrayMenuItem {
    enum class Kind { Header, Action, Separator, SubMenu };
    Kind kind = Kind::Action;
    juce::String text;  // shown as given (already translated by the caller)
    bool checkable = false;
    bool ticked = false;
    // Runs on the message thread. Copied to and destroyed on other threads:
    // capture nothing whose copies belong to the message thread alone.
    std::function<void()> action;
    std::vector<TrayMenuItem> children;  // SubMenu only
};

// Non-premultiplied ARGB (0xAARRGGBB), row by row from the top; width * height pixels.
struct TrayIconPixels {
    int width = 0;
    int height = 0;
    std::vector<juce::uint32> argb;
};

// The program's icon in the desktop's panel where the desktop shows such icons
// through a protocol of its own rather than the framework's tray. Created and
// destroyed on the message thread; the callbacks run there too.
class TrayHost {
  public:
    virtual ~TrayHost() = default;

    // Any thread. Whether a panel shows the icon right now.
    virtual bool isAvailable() const = 0;
    // Message thread. Icon and tooltip, replacing the ones shown.
    virtual void setIcon(const TrayIconPixels& icon, const juce::String& tooltip) = 0;

    std::function<void()> onActivate;                      // left click
    std::function<std::vector<TrayMenuItem>()> buildMenu;  // asked afresh each time the menu opens
};

// nullptr where the system has no such protocol (the framework's tray is used there).
std::unique_ptr<TrayHost> createTrayHost(const juce::String& applicationName);

}  // namespace vmp
