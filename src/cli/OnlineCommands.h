#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace vmp::cli {

// The online commands take "--server=URL" as their first argument when the
// command line began with "--server URL": that address is used for this run
// and never stored.
inline constexpr const char* kAccountUsage =
    "[--server URL] account sign-in EMAIL [--code CODE] | account status [--json] | account sign-out | "
    "account cloud-sync on|off";
inline constexpr const char* kSyncUsage = "[--server URL] sync [--json]";
inline constexpr const char* kUpdateUsage = "[--server URL] update check|download [--json]";
inline constexpr const char* kFeedbackUsage =
    "[--server URL] feedback idea|bug|praise|other MESSAGE [--rating N]";

int runAccount(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int runSync(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int runUpdate(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int runFeedback(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace vmp::cli
