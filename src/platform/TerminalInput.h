#pragma once

#include <optional>
#include <string>

namespace vmp {

// A secret (a password) for a command-line tool: typed at the terminal
// without echo after the prompt, or one line of standard input when that is
// no terminal. Nothing at end of input. Main thread of the tool.
std::optional<std::string> readSecretLine(const std::string& prompt);

}  // namespace vmp
