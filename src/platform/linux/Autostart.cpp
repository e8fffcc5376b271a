#include "platform/Autostart.h"

#include "platform/AppFolders.h"

namespace vmp {
namespace {

// The desktop's autostart folder sits beside the program's own configuration folder.
juce::File autostartEntry() {
    return appDataFolder().getParentDirectory().getChildFile("autostart").getChildFile("velmora-pro.desktop");
}

// A double-quoted argument of a desktop entry's Exec line.
juce::String quotedForExec(const juce::String& path) {
    juce::String quoted;
    for (auto character : path) {
        if (character == '"' || character == '`' || character == '$' || character == '\\') quoted += "\\\\";
        quoted += character;
    }
    return "\"" + quoted + "\"";
}

}  // namespace

bool isAutostartEnabled() {
    const auto entry = autostartEntry();
    return entry.existsAsFile() && !entry.loadFileAsString().contains("Hidden=true");
}

bool setAutostart(bool on) {
    const auto entry = autostartEntry();
    if (!on) return entry.deleteFile();
    // The running file itself: the name it was started by may be a bare name found on PATH.
    const auto program = juce::File::getSpecialLocation(juce::File::hostApplicationPath);
    const juce::String text =
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Name=Velmora Pro\n"
        "Exec=" +
        quotedForExec(program.getFullPathName()) +
        " --minimized\n"
        "X-GNOME-Autostart-enabled=true\n";
    return entry.getParentDirectory().createDirectory() && entry.replaceWithText(text, false, false, "\n");
}

}  // namespace vmp
