#pragma once

#include <juce_core/juce_core.h>

#include <memory>

#include "tests/support/Subprocess.h"

namespace vmp::test {

// A running program under a name of the test's own choosing: a copy of sleep
// in folder, alive for a minute unless stopped. Nothing when it cannot start.
// Linux only.
inline std::unique_ptr<Subprocess> startNamedProgram(const juce::File& folder, const juce::String& name) {
    const auto copy = folder.getChildFile(name);
    if (!copy.existsAsFile() && !juce::File("/bin/sleep").copyFileTo(copy)) return nullptr;
    copy.setExecutePermission(true);
    auto process = std::make_unique<Subprocess>();
    if (!process->start({copy.getFullPathName(), "60"})) return nullptr;
    // The process list shows the new name once the program has replaced the test's fork.
    juce::Thread::sleep(50);
    return process;
}

}  // namespace vmp::test
