#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace vmp::cli {

inline constexpr const char* kBackupUsage = "backup write FILE | backup restore FILE";

// Writes the user's settings and presets to a backup file, or restores them from one.
int runBackup(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace vmp::cli
