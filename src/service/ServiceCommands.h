#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace vmp::service {

// Runs one command line of velmora-service (without the program name) and
// returns the exit code: 0 done, 1 failed, 2 bad input.
int runServiceCommand(const std::vector<std::string>& words, std::istream& in, std::ostream& out,
                      std::ostream& err);

}  // namespace vmp::service
