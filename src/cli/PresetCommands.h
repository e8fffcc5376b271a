#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace vmp::cli {

inline constexpr const char* kShareUsage =
    "share encode NAME|FILE | share decode CODE [--to-preset-file FILE]";

// Lists the factory presets and the user's presets with their kind.
int runPresets(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// Turns a listed preset or a preset file into a share code, and a share code
// back into its settings or a preset file.
int runShare(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace vmp::cli
