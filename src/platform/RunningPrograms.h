#pragma once

#include <juce_core/juce_core.h>

namespace vmp {

// The executable file names of running processes (on Linux the user's own,
// on Windows all the snapshot shows), lower-cased (ASCII letters), sorted and
// without duplicates; empty when they cannot be read. Windows names carry
// ".exe", Linux names carry no extension. Blocks for the short time the
// system takes; any thread.
juce::StringArray runningProgramNames();

// The executable names as that list holds them: lower-cased, sorted, unique,
// without empty ones. Any thread.
juce::StringArray programNameList(const juce::StringArray& executableNames);

}  // namespace vmp
