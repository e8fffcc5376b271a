#pragma once

#include "service/Database.h"

#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace vmp::service {

// Bad input on the command line: the program prints it and exits with 2.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The words after a command: positional arguments, "--flag" switches and
// "--option VALUE" pairs (options may repeat). Unknown options are refused.
class CommandArguments {
  public:
    CommandArguments(const std::vector<std::string>& words, const std::set<std::string>& flags,
                     const std::set<std::string>& options);

    const std::vector<std::string>& positional() const { return positional_; }
    bool flag(const std::string& name) const { return flags_.count(name) != 0; }
    std::optional<std::string> value(const std::string& name) const;
    std::string required(const std::string& name) const;
    std::vector<std::string> values(const std::string& name) const;
    // Exactly the given number of positional arguments, else a usage error.
    void expectPositional(size_t count) const;

  private:
    std::vector<std::string> positional_;
    std::set<std::string> flags_;
    std::multimap<std::string, std::string> options_;
};

// The options that name the store, "--db" and "--postgres", which every
// command but keygen takes.
inline const std::set<std::string> kDatabaseOptions = {"--db", "--postgres"};
// Exactly one of "--db FILE" and "--postgres CONNINFO".
DatabaseTarget databaseTarget(const CommandArguments& arguments);
// Unix seconds as UTC text in a strftime pattern, for what commands print.
std::string formatUtc(long long seconds, const char* pattern);

}  // namespace vmp::service
