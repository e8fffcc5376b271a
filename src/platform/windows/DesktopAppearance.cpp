#include "platform/DesktopAppearance.h"

#include <juce_core/juce_core.h>

namespace vmp {
namespace {

constexpr const char* kAppsUseLightTheme =
    "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize\\AppsUseLightTheme";

}  // namespace

// Systems from before the dark mode have no such value: light.
bool systemPrefersDarkTheme() {
    return juce::WindowsRegistry::valueExists(kAppsUseLightTheme) &&
           juce::WindowsRegistry::getValue(kAppsUseLightTheme).getIntValue() == 0;
}

}  // namespace vmp
