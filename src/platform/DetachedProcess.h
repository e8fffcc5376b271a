#pragma once

#include <juce_core/juce_core.h>

namespace vmp {

// Processes that outlive the program: the updater, and the program started
// again by the updater. Any thread.

// Starts program with the arguments in a session of its own, without a shell
// (Windows: through the shell's default action, paths in double quotes).
// False when it could not be started.
bool startDetached(const juce::File& program, const juce::StringArray& arguments);

juce::uint32 currentProcessId();

// Blocks until the process with this id has ended (true) or timeoutMs passed.
bool waitForProcessToEnd(juce::uint32 processId, int timeoutMs);

}  // namespace vmp
