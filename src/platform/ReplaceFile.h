#pragma once

#include <juce_core/juce_core.h>

namespace vmp {

// Writes a file through a temporary file beside it, which replaces it only
// when write(temporaryFile) succeeded, so a failure leaves an existing file as
// it was. A folder of that name is never replaced: the framework's replace
// would take it away on Windows. Any thread.
template <typename Write>
bool replaceFileThroughTemporary(const juce::File& target, Write&& write) {
    if (target.isDirectory()) return false;
    const juce::TemporaryFile temporary(target);
    return write(temporary.getFile()) && temporary.overwriteTargetFileWithTemporary();
}

}  // namespace vmp
