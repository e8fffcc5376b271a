#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace vmp {

// Bytes sealed for the current user on this machine, for secrets kept in
// files (the account's token file). Nothing is ever shown to the user. Any
// thread. Windows only so far: the Linux build keeps its secrets in the
// desktop's secret store instead, which comes with the account.

// The sealed bytes; nothing when protection fails, so the caller writes no
// secret in the clear.
std::optional<juce::MemoryBlock> protectForUser(const juce::MemoryBlock& plain);
// The original bytes; nothing when they were sealed for another user, on
// another machine, by another program, or changed since.
std::optional<juce::MemoryBlock> unprotectForUser(const juce::MemoryBlock& sealed);

}  // namespace vmp
