#include "i18n/Dictionary.h"

#include <iterator>

namespace vmp {
namespace {

// UTF-8, German first; the table lives in Dictionary.inc.
constexpr DictionaryEntry kEntries[] = {
#include "i18n/Dictionary.inc"
#include "i18n/DictionaryPresets.inc"
#include "i18n/DictionaryCalibration.inc"
#include "i18n/DictionaryRecording.inc"
#include "i18n/DictionaryAccount.inc"
};

}  // namespace

const DictionaryEntry* dictionaryEntries() {
    return kEntries;
}

std::size_t dictionarySize() {
    return std::size(kEntries);
}

}  // namespace vmp
