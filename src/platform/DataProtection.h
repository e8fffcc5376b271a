#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace vmp {

// Bytes sealed for the current user on this machine, for secrets kept in
// files (the account's token file). Nothing is ever shown to the user. Any
// thread. Windows seals with the system's per-user data protection; Linux
// with a random key that the desktop's Secret Service keeps for the user.

// The sealed bytes; nothing when protection fails (on Linux: no Secret
// Service answers), so the caller writes no secret in the clear.
std::optional<juce::MemoryBlock> protectForUser(const juce::MemoryBlock& plain);
// The original bytes; nothing when they were sealed for another user, on
// another machine, by another program, or changed since.
std::optional<juce::MemoryBlock> unprotectForUser(const juce::MemoryBlock& sealed);

}  // namespace vmp
