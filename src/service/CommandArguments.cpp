/*
 * Splits a command's words into positional arguments, known "--" flags and known "--" options with
 * a value, and turns misuse into UsageError. The whole parse happens in the constructor, so a bad
 * word fails before the command does any work. A repeated option is stored and fails only when
 * value or required reads it, while values returns every repeat. It also picks the store target
 * and formats Unix times.
 */
#include "service/CommandArguments.h"

#include <ctime>

namespace vmp::service {

CommandArguments::CommandArguments(const std::vector<std::string>& words, const std::set<std::string>& flags,
                                   const std::set<std::string>& options) {
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        // Only words that start with "--" are options; "-x" and "-" count as positional.
        if (word.rfind("--", 0) != 0) {
            positional_.push_back(word);
        } else if (flags.count(word) != 0) {
            flags_.insert(word);
        } else if (options.count(word) != 0) {
            // ["--db"] alone throws "--db needs a value"; the next word is taken even when it
            // starts with "--", so "--db --json" names a file "--json".
            if (i + 1 >= words.size()) throw UsageError(word + " needs a value");
            options_.emplace(word, words[++i]);
        } else {
            throw UsageError("unknown option " + word);
        }
    }
}

std::optional<std::string> CommandArguments::value(const std::string& name) const {
    const auto found = options_.find(name);
    if (found == options_.end()) return std::nullopt;
    // The multimap keeps repeats for values(); a single-value read refuses them.
    if (options_.count(name) > 1) throw UsageError(name + " given more than once");
    return found->second;
}

std::string CommandArguments::required(const std::string& name) const {
    const auto found = value(name);
    if (!found) throw UsageError(name + " is required");
    return *found;
}

std::vector<std::string> CommandArguments::values(const std::string& name) const {
    std::vector<std::string> list;
    for (auto [it, end] = options_.equal_range(name); it != end; ++it) list.push_back(it->second);
    return list;
}

void CommandArguments::expectPositional(size_t count) const {
    if (positional_.size() < count) throw UsageError("missing argument");
    // Names the first surplus argument, e.g. with count 1 and ["a", "b"] it reports "b".
    if (positional_.size() > count) throw UsageError("unexpected argument " + positional_[count]);
}

DatabaseTarget databaseTarget(const CommandArguments& arguments) {
    DatabaseTarget target{arguments.value("--db").value_or(""), arguments.value("--postgres").value_or("")};
    // Refused when both are empty or both are set.
    if (target.sqliteFile.empty() == target.postgresConninfo.empty())
        throw UsageError("give exactly one of --db FILE and --postgres CONNINFO");
    return target;
}

std::string formatUtc(long long seconds, const char* pattern) {
    const auto time = static_cast<std::time_t>(seconds);
    std::tm parts{};
    // gmtime_r fills UTC fields, so 0 gives 1970-01-01 00:00:00.
    gmtime_r(&time, &parts);
    char text[64];
    // strftime returns 0 when the result does not fit in 64 bytes or is empty, and then the empty
    // string is returned.
    return std::strftime(text, sizeof text, pattern, &parts) > 0 ? text : "";
}

}  // namespace vmp::service
