/*
 * Resolves the roaming and local application data folders, each with the product subfolder, and
 * the documents folder, asking the shell first.
 */
#include "WindowsHeaders.h"
#include <knownfolders.h>
#include <shlobj.h>

#include "ComSupport.h"
#include "platform/AppFolders.h"

namespace vmp {
namespace {

const juce::String kProductFolder = "Velmora Pro";

// The user's known folder; the framework's idea of it when the shell cannot say.
juce::File knownFolder(REFKNOWNFOLDERID id, juce::File::SpecialLocationType fallback) {
    CoTaskText path;
    if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, path.put()))) {
        const auto text = path.toString();
        // A failed call, or a path that is not absolute, falls back to the framework's location;
        // CoTaskText frees the shell's text either way.
        if (juce::File::isAbsolutePath(text)) return juce::File(text);
    }
    return juce::File::getSpecialLocation(fallback);
}

}  // namespace

juce::File appDataFolder() {
    return knownFolder(FOLDERID_RoamingAppData, juce::File::userApplicationDataDirectory)
        .getChildFile(kProductFolder);
}

juce::File localDataFolder() {
    return knownFolder(FOLDERID_LocalAppData, juce::File::windowsLocalAppData).getChildFile(kProductFolder);
}

juce::File documentsFolder() {
    return knownFolder(FOLDERID_Documents, juce::File::userDocumentsDirectory);
}

}  // namespace vmp
