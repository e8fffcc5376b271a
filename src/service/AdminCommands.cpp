/*
 * Operator commands that add an account and print stored feedback or outbox mails. Each one parses
 * its words with CommandArguments and opens the store named by --db or --postgres. runUserAdd
 * checks the address and the optional TOTP secret, reads the password last from the given stream,
 * hashes it and reports an address that is already in the store. The two list commands share
 * printList. One lambda turns store rows into a JSON array whose entries carry a numeric
 * "created", and a second lambda prints one entry as text after its UTC time, unless --json asks
 * for the array itself.
 */
#include "service/AdminCommands.h"

#include "service/CommandArguments.h"
#include "service/Crypto.h"
#include "service/EmailAddress.h"
#include "service/Store.h"
#include "service/Totp.h"

#include <termios.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <ctime>
#include <functional>
#include <iostream>

namespace vmp::service {
namespace {

// The same lower bound as Accounts::kMinPasswordBytes, compared against the byte size of the
// password.
constexpr size_t kMinPasswordBytes = 8;

// From a terminal the password is typed without echo; otherwise it is the
// first line of standard input.
std::string readPassword(std::istream& in) {
    // Echo is turned off only when reading the real std::cin and it is a terminal; any other
    // stream, or piped input, is read as is and gets no prompt.
    const bool terminal = &in == &std::cin && isatty(STDIN_FILENO) != 0;
    termios saved{};
    if (terminal) {
        // saved keeps the terminal settings so they can be restored after the read; the prompt
        // goes to stderr so stdout carries only the command's result.
        tcgetattr(STDIN_FILENO, &saved);
        termios silent = saved;
        silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &silent);
        std::cerr << "Password: " << std::flush;
    }
    std::string password;
    std::getline(in, password);
    // Restores the saved settings; the newline goes to stderr because the user's Enter was not
    // echoed.
    if (terminal) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        std::cerr << '\n';
    }
    // Drops the carriage return of a CRLF line, so "secret12\r" becomes "secret12" instead of a
    // nine-byte password.
    if (!password.empty() && password.back() == '\r') password.pop_back();
    return password;
}

// The entries read from the store, as one JSON array with --json, otherwise
// as text, each after its UTC time.
int printList(const std::vector<std::string>& words, std::ostream& out,
              const std::function<nlohmann::json(Store&)>& read,
              const std::function<void(const nlohmann::json&, std::ostream&)>& text) {
    // Only --json and the two database options are accepted, and no positional argument.
    const CommandArguments arguments(words, {"--json"}, kDatabaseOptions);
    arguments.expectPositional(0);
    Store store(Database::open(databaseTarget(arguments)));
    const nlohmann::json list = read(store);
    if (arguments.flag("--json")) {
        out << list.dump(2) << '\n';
        return 0;
    }
    // Each entry must hold an integer "created"; both read lambdas below put one in.
    for (const auto& entry : list) {
        out << formatUtc(entry["created"].get<long long>(), "%Y-%m-%d %H:%M:%S") << "  ";
        text(entry, out);
    }
    return 0;
}

}  // namespace

int runUserAdd(const std::vector<std::string>& words, std::istream& in, std::ostream& out) {
    std::set<std::string> options = kDatabaseOptions;
    options.insert("--totp-secret");
    const CommandArguments arguments(words, {"--verified", "--beta"}, options);
    arguments.expectPositional(1);
    User user;
    user.email = normalisedEmail(arguments.positional()[0]);
    if (!plausibleEmail(user.email)) throw UsageError("not an email address: " + arguments.positional()[0]);
    // An empty secret means the account has no one-time code.
    user.totpSecret = arguments.value("--totp-secret").value_or("");
    if (!user.totpSecret.empty() && !isTotpSecret(user.totpSecret))
        throw UsageError("--totp-secret is not a base32 secret of at least 10 bytes");
    user.emailVerified = arguments.flag("--verified");
    user.betaTester = arguments.flag("--beta");
    // The target is checked before the password is read, so a wrong option fails without a prompt.
    const DatabaseTarget target = databaseTarget(arguments);
    const std::string password = readPassword(in);
    if (password.size() < kMinPasswordBytes) throw UsageError("the password must have at least 8 characters");
    user.passwordHash = hashPassword(password);
    Store store(Database::open(target));
    // False means an account for this address already exists; the creation time is now in Unix
    // seconds.
    if (!store.addUser(user, static_cast<long long>(std::time(nullptr))))
        throw UsageError("an account for " + user.email + " already exists");
    out << "added " << user.email << '\n';
    return 0;
}

int runFeedbackList(const std::vector<std::string>& words, std::ostream& out) {
    return printList(
        words, out,
        [](Store& store) {
            nlohmann::json list = nlohmann::json::array();
            // "created" stays a number so printList can format it.
            for (const auto& entry : store.feedback())
                list.push_back({{"email", entry.email},
                                {"kind", entry.kind},
                                {"message", entry.message},
                                {"rating", entry.rating},
                                {"app_version", entry.appVersion},
                                {"os_info", entry.osInfo},
                                {"created", entry.created}});
            return list;
        },
        [](const nlohmann::json& entry, std::ostream& text) {
            // Feedback without an address prints "-" in its place.
            const std::string email = entry["email"];
            text << entry["kind"].get<std::string>() << "  " << entry["rating"] << "/5  "
                 << (email.empty() ? "-" : email) << "  " << entry["app_version"].get<std::string>() << "  "
                 << entry["os_info"].get<std::string>() << "\n  " << entry["message"].get<std::string>()
                 << '\n';
        });
}

int runMailList(const std::vector<std::string>& words, std::ostream& out) {
    return printList(
        words, out,
        [](Store& store) {
            nlohmann::json list = nlohmann::json::array();
            for (const auto& mail : store.mails())
                list.push_back({{"to", mail.recipient},
                                {"subject", mail.subject},
                                {"body", mail.body},
                                {"created", mail.created}});
            return list;
        },
        [](const nlohmann::json& mail, std::ostream& text) {
            // Printed like a mail header, a blank line, then the body.
            text << "To: " << mail["to"].get<std::string>()
                 << "\nSubject: " << mail["subject"].get<std::string>() << "\n\n"
                 << mail["body"].get<std::string>() << '\n';
        });
}

}  // namespace vmp::service
