#include "platform/AppFolders.h"

#include <cstdlib>

namespace vmp {
namespace {

const juce::String kProductFolder = "Velmora Pro";

// An XDG base folder: the variable when it holds an absolute path, else the fallback.
juce::File xdgFolder(const char* variable, const char* fallback) {
    if (const char* value = std::getenv(variable); value != nullptr && juce::File::isAbsolutePath(value))
        return juce::File(juce::String::fromUTF8(value));
    return juce::File(fallback);
}

}  // namespace

juce::File appDataFolder() {
    return xdgFolder("XDG_CONFIG_HOME", "~/.config").getChildFile(kProductFolder);
}

juce::File localDataFolder() {
    return xdgFolder("XDG_DATA_HOME", "~/.local/share").getChildFile(kProductFolder);
}

juce::File documentsFolder() {
    // The framework reads XDG_DOCUMENTS_DIR from the user's user-dirs.dirs.
    return juce::File::getSpecialLocation(juce::File::userDocumentsDirectory);
}

}  // namespace vmp
