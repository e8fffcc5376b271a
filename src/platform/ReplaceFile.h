#pragma once

#include <juce_core/juce_core.h>

namespace vmp {

// A temporary file beside target that its destructor removes; its name ends
// in ending. The name is built from the full path: the framework, naming the
// file itself, would read a target name starting with "~" as a home folder path.
inline juce::TemporaryFile temporaryFileBeside(const juce::File& target, const juce::String& ending = ".tmp") {
    // A Uuid draws from a generator of its own; the shared one is not thread-safe.
    const auto unique = juce::Uuid().toString();
    return juce::TemporaryFile(target, juce::File(target.getFullPathName() + "." + unique + ending));
}

// Writes a file through a temporary file beside it, which replaces it only
// when write(temporaryFile) succeeded, so a failure leaves an existing file as
// it was. A folder of that name is never replaced: the framework's replace
// would take it away on Windows. Any thread.
template <typename Write>
bool replaceFileThroughTemporary(const juce::File& target, Write&& write) {
    if (target.isDirectory()) return false;
    const auto temporary = temporaryFileBeside(target);
    return write(temporary.getFile()) && temporary.overwriteTargetFileWithTemporary();
}

}  // namespace vmp
