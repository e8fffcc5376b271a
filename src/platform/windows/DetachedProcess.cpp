/*
 * Starts another program without waiting for it, reports this process's id, and waits for another
 * process by id. A process that cannot be opened, for instance because it has already ended,
 * counts as ended.
 */
#include "platform/DetachedProcess.h"

#include "WindowsHeaders.h"

namespace vmp {

// Options and numbers stay as they are; everything else is a path.
bool startDetached(const juce::File& program, const juce::StringArray& arguments) {
    juce::StringArray words;
    for (const auto& argument : arguments)
        words.add(argument.startsWith("--") || argument.containsOnly("0123456789") ? argument
                                                                                   : argument.quoted());
    return program.startAsProcess(words.joinIntoString(" "));
}

juce::uint32 currentProcessId() {
    return static_cast<juce::uint32>(GetCurrentProcessId());
}

bool waitForProcessToEnd(juce::uint32 processId, int timeoutMs) {
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, processId);
    if (process == nullptr) return true;
    const DWORD result = WaitForSingleObject(process, static_cast<DWORD>(timeoutMs));
    CloseHandle(process);
    return result == WAIT_OBJECT_0;
}

}  // namespace vmp
