#include "platform/RunningPrograms.h"

#include <sys/stat.h>
#include <unistd.h>

namespace vmp {
namespace {

// The name of the file the process runs, as its owner sees it; the kernel's
// short name when the link cannot be read.
juce::String executableName(const juce::File& processFolder) {
    const auto link = processFolder.getChildFile("exe");
    char target[4096];
    const auto length = readlink(link.getFullPathName().toRawUTF8(), target, sizeof(target) - 1);
    if (length > 0) {
        const auto path = juce::String::fromUTF8(target, static_cast<int>(length));
        return path.upToFirstOccurrenceOf(" (deleted)", false, false).fromLastOccurrenceOf("/", false, false);
    }
    return processFolder.getChildFile("comm").loadFileAsString().trimEnd();
}

bool ownedByUser(const juce::File& processFolder) {
    struct stat info {};
    return stat(processFolder.getFullPathName().toRawUTF8(), &info) == 0 && info.st_uid == getuid();
}

}  // namespace

juce::StringArray runningProgramNames() {
    juce::StringArray names;
    for (const auto& entry :
         juce::RangedDirectoryIterator(juce::File("/proc"), false, "*", juce::File::findDirectories)) {
        const auto folder = entry.getFile();
        if (!folder.getFileName().containsOnly("0123456789") || !ownedByUser(folder)) continue;
        names.add(executableName(folder));
    }
    return programNameList(names);
}

}  // namespace vmp
