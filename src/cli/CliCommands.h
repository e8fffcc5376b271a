#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace vmp::cli {

enum ExitCode : int { kExitOk = 0, kExitFailure = 1, kExitBadInput = 2 };

// Runs one command line (without the program name); messages go to out and err.
int runCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// Writes the message to err; returns kExitBadInput.
int badInput(std::ostream& err, const std::string& message);

}  // namespace vmp::cli
