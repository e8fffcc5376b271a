#pragma once

#include <cstddef>

namespace vmp {

// One row of the built-in dictionary: the German source text exactly as the
// program holds it (numbers as "#"), and its English.
struct DictionaryEntry {
    const char* german;
    const char* english;
};

// The rows in table order.
const DictionaryEntry* dictionaryEntries();
std::size_t dictionarySize();

}  // namespace vmp
