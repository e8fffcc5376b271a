/*
 * Declares the calibrate command's usage line, its help summary and its entry point, which
 * receives the arguments after the command name and writes to out and err.
 */
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace vmp::cli {

inline constexpr const char* kCalibrateUsage =
    "calibrate SILENCE.wav NORMAL.wav LOUD.wav [--json] [--save-preset NAME]";
inline constexpr const char* kCalibrateSummary =
    "measure three calibration takes (5 s of room, about 18 s of reading, 5 s of loud speech) and print "
    "the report with the derived settings; --save-preset stores them as a user preset";

int runCalibrate(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace vmp::cli
