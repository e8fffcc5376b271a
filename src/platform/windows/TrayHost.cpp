#include "platform/TrayHost.h"

namespace vmp {

// The framework's own tray icon is the native one here.
std::unique_ptr<TrayHost> createTrayHost(const juce::String&) {
    return nullptr;
}

}  // namespace vmp
