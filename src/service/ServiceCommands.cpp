/*
 * Dispatches one velmora-service command line to its run function and maps the outcome to an exit
 * code. The command is looked up by its first word, or by its first two, in a fixed table. Help
 * requests and unknown commands print the usage text. Crypto is initialised before any command
 * runs, and exceptions become one-line messages on the error stream.
 */
#include "service/ServiceCommands.h"

#include "service/AdminCommands.h"
#include "service/CommandArguments.h"
#include "service/Crypto.h"
#include "service/ReleaseCommands.h"
#include "service/ServeCommand.h"

#include <functional>
#include <iostream>
#include <map>

namespace vmp::service {
namespace {

constexpr const char* kUsage =
    "Usage:\n"
    "  velmora-service serve --listen HOST:PORT (--db FILE | --postgres CONNINFO)\n"
    "                        [--tls-cert FILE --tls-key FILE] [--public-url URL] [--files DIR]\n"
    "  velmora-service user add EMAIL [--verified] [--beta] [--totp-secret BASE32] (--db FILE | --postgres "
    "CONNINFO)\n"
    "  velmora-service release keygen SECRET-KEY-FILE\n"
    "  velmora-service release add INSTALLER --version V --channel stable|beta [--rollback-from V]...\n"
    "                        [--critical] [--notes TEXT] --signing-key SECRET-KEY-FILE (--db FILE | "
    "--postgres CONNINFO)\n"
    "  velmora-service feedback list [--json] (--db FILE | --postgres CONNINFO)\n"
    "  velmora-service mail list [--json] (--db FILE | --postgres CONNINFO)\n"
    "\n"
    "Plain HTTP is served only on a loopback address; any other address needs --tls-cert and --tls-key.\n"
    "The password of \"user add\" is read from the terminal without echo, or as one line from standard "
    "input.\n";

using Command = std::function<int(const std::vector<std::string>&, std::istream&, std::ostream&)>;

// The table is built once, on first use, as a function-local static. Each entry adapts a run
// function to the common signature and drops the input stream for commands that do not read it.
const std::map<std::string, Command>& commands() {
    static const std::map<std::string, Command> table = {
        {"serve", [](const auto& words, auto&, auto& out) { return runServe(words, out); }},
        {"user add", [](const auto& words, auto& in, auto& out) { return runUserAdd(words, in, out); }},
        {"release keygen", [](const auto& words, auto&, auto& out) { return runReleaseKeygen(words, out); }},
        {"release add", [](const auto& words, auto&, auto& out) { return runReleaseAdd(words, out); }},
        {"feedback list", [](const auto& words, auto&, auto& out) { return runFeedbackList(words, out); }},
        {"mail list", [](const auto& words, auto&, auto& out) { return runMailList(words, out); }},
    };
    return table;
}

// The flag is matched anywhere on the line, so "release add --help" shows the usage instead of
// running the command.
bool wantsHelp(const std::vector<std::string>& words) {
    for (const auto& word : words)
        if (word == "--help" || word == "-h") return true;
    return false;
}

}  // namespace

int runServiceCommand(const std::vector<std::string>& words, std::istream& in, std::ostream& out,
                      std::ostream& err) {
    // No words at all is bad input: the usage goes to err with exit code 2. Asking for help is
    // success: the usage goes to out with exit code 0.
    if (words.empty() || wantsHelp(words)) {
        (words.empty() ? err : out) << kUsage;
        return words.empty() ? 2 : 0;
    }
    // Commands are one word ("serve") or two ("user add").
    auto found = commands().find(words[0]);
    // taken counts the words that named the command, and the rest are passed on as arguments. For
    // example, "user add NAME --beta" first misses on "user", then finds "user add" and passes
    // {"NAME", "--beta"}.
    size_t taken = 1;
    if (found == commands().end() && words.size() > 1) {
        found = commands().find(words[0] + " " + words[1]);
        taken = 2;
    }
    if (found == commands().end()) {
        err << "velmora-service: unknown command \"" << words[0] << "\"\n" << kUsage;
        return 2;
    }
    try {
        initCrypto();
        return found->second({words.begin() + static_cast<long>(taken), words.end()}, in, out);
    } catch (const UsageError& error) {
        err << "velmora-service " << found->first << ": " << error.what()
            << "\nSee velmora-service --help.\n";
        return 2;
    } catch (const std::exception& error) {
        err << "velmora-service " << found->first << ": " << error.what() << '\n';
        return 1;
    }
}

}  // namespace vmp::service
