#include "DataProtection.h"

namespace vmp {

#if !JUCE_WINDOWS
// No per-user secret store is used on this system yet: protecting fails, so
// secrets are not kept between runs rather than kept readable.
std::optional<juce::MemoryBlock> protectForUser(const juce::MemoryBlock&) {
    return std::nullopt;
}

std::optional<juce::MemoryBlock> unprotectForUser(const juce::MemoryBlock&) {
    return std::nullopt;
}
#endif

}  // namespace vmp
