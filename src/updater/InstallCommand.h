#pragma once

#include <juce_core/juce_core.h>

namespace vmp {

// The system's silent installation of a checked package: the NSIS setup
// program with "/S" on Windows; on Linux the package tool behind the
// desktop's password prompt (pkexec), nothing when there is no such prompt.
juce::StringArray systemInstallCommand(const juce::File& installer);

}  // namespace vmp
