#pragma once

namespace vmp {

// The two takes of a recording share one base name and differ only in these
// parts; lists show the processed take and find its partner by swapping them.
inline constexpr const char* kOriginalTakeTag = "_original";
inline constexpr const char* kProcessedTakeTag = "_bearbeitet";

}  // namespace vmp
