#include "WindowsHeaders.h"
#include <tlhelp32.h>

#include "platform/RunningPrograms.h"

namespace vmp {
namespace {

juce::String asciiLowerCase(const juce::String& text) {
    juce::String lowered;
    for (auto character : text)
        lowered += (character >= 'A' && character <= 'Z') ? static_cast<juce::juce_wchar>(character + 32)
                                                          : character;
    return lowered;
}

}  // namespace

juce::StringArray runningProgramNames() {
    juce::StringArray names;
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return names;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL found = Process32FirstW(snapshot, &entry); found; found = Process32NextW(snapshot, &entry))
        if (entry.szExeFile[0] != L'\0') names.add(asciiLowerCase(juce::String(entry.szExeFile)));
    CloseHandle(snapshot);
    names.removeDuplicates(false);
    names.sort(false);
    return names;
}

}  // namespace vmp
