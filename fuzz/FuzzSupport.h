#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace vmp::fuzz {

// The bytes as the program reads a text file: UTF-8, or UTF-16 after a byte order mark.
inline juce::String textOf(const uint8_t* data, size_t size) {
    return juce::String::createStringFromData(data, static_cast<int>(size));
}

inline juce::String textOf(const std::string& bytes) {
    return juce::String::createStringFromData(bytes.data(), static_cast<int>(bytes.size()));
}

// A folder of this fuzzer process's own under the temporary folder; it is
// left for the caller's temporary folder to remove, since libFuzzer may end
// the process without running destructors.
inline const juce::File& scratchFolder() {
    static const juce::File folder = [] {
        auto made = juce::File::getSpecialLocation(juce::File::tempDirectory)
                        .getNonexistentChildFile("vmp-fuzz-" + juce::String(juce::Time::currentTimeMillis()), "");
        made.createDirectory();
        return made;
    }();
    return folder;
}

// The input as a file of the given name in the scratch folder.
inline juce::File inputFile(const juce::String& name, const uint8_t* data, size_t size) {
    const auto file = scratchFolder().getChildFile(name);
    file.replaceWithData(data, size);
    return file;
}

}  // namespace vmp::fuzz
