#include "platform/DesktopShell.h"

namespace vmp {

// The sound control panel on its recording tab.
juce::String openSoundSettings() {
    const juce::File controlPanel("C:\\Windows\\System32\\control.exe");
    if (controlPanel.existsAsFile() && controlPanel.startAsProcess("mmsys.cpl,,1")) return {};
    return juce::String::fromUTF8("Windows-Audioeinstellungen konnten nicht geöffnet werden.");
}

juce::String revealInFileManager(const juce::File& target) {
    if (!target.exists()) return "Kein Dateimanager gefunden. Speicherort:\n" + target.getFullPathName();
    target.revealToUser();
    return {};
}

// The shell's default action takes the address as it is; no command line is built.
bool openWebPage(const juce::String& url) {
    if (!url.startsWith("https://") && !url.startsWith("http://")) return false;
    return juce::URL(url).launchInDefaultBrowser();
}

}  // namespace vmp
