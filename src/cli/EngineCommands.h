#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace vmp::cli {

inline constexpr const char* kDevicesUsage = "devices";
inline constexpr const char* kLiveUsage =
    "live --input NAME --cable NAME [--monitor NAME] [--preset NAME] [--seconds N] [--json]";

// Lists the device types and the current type's input and output devices.
int runDevices(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// Runs the engine headless from a microphone into a cable, printing its status once a second.
int runLive(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace vmp::cli
