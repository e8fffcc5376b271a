#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace vmp::service {

// Release signing: a new Ed25519 key pair, and a signed release stored for
// download. Each returns the exit code and throws UsageError for bad input.
int runReleaseKeygen(const std::vector<std::string>& words, std::ostream& out);
int runReleaseAdd(const std::vector<std::string>& words, std::ostream& out);

}  // namespace vmp::service
