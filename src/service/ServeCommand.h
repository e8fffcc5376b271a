#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace vmp::service {

// Serves until SIGINT or SIGTERM; prints "listening on URL" once the port is
// bound. Returns the exit code and throws UsageError for bad input.
int runServe(const std::vector<std::string>& words, std::ostream& out);

}  // namespace vmp::service
