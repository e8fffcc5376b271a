#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace vmp::service {

// Operator commands on the store; each returns the exit code and throws
// UsageError for bad input.
int runUserAdd(const std::vector<std::string>& words, std::istream& in, std::ostream& out);
int runFeedbackList(const std::vector<std::string>& words, std::ostream& out);
int runMailList(const std::vector<std::string>& words, std::ostream& out);

}  // namespace vmp::service
