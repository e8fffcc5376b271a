#include "WindowsHeaders.h"
#include <tlhelp32.h>

#include "platform/RunningPrograms.h"

namespace vmp {

// Snapshots all processes, adds each one's executable name, and returns the list through
// programNameList; a failed snapshot gives an empty list. dwSize must be set before
// Process32FirstW reads the entry.
juce::StringArray runningProgramNames() {
    juce::StringArray names;
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return names;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL found = Process32FirstW(snapshot, &entry); found; found = Process32NextW(snapshot, &entry))
        names.add(juce::String(entry.szExeFile));
    CloseHandle(snapshot);
    return programNameList(names);
}

}  // namespace vmp
