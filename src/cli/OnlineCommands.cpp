/*
 * Implements the account, sync, update and feedback commands, which reach the online service
 * through an OnlineSession built from the settings and the argument list. Each command copies its
 * arguments and hands the copy to the session before taking its own flags with takeFlag and
 * takeOption, then rejects anything left over. Asynchronous calls are bridged by session.await or
 * by pumping the message loop in 20 ms slices until a result arrives, and session.settle follows
 * calls that change the sign-in. Messages are German texts passed through translate; service
 * failures exit 1 and malformed arguments exit 2.
 */
#include "cli/OnlineCommands.h"

#include "account/CloudSync.h"
#include "account/ServiceClient.h"
#include "account/UpdateManager.h"
#include "cli/CliCommands.h"
#include "cli/OnlineSession.h"
#include "engine/AudioEngine.h"
#include "i18n/Translation.h"
#include "i18n/Utf8.h"
#include "platform/AppFolders.h"
#include "platform/TerminalInput.h"
#include "state/AppState.h"

#include <algorithm>
#include <ostream>

namespace vmp::cli {
namespace {

// Minimum length of a feedback message, counted after trimming.
constexpr int kMinFeedbackCharacters = 5;

juce::String fromUtf8(const std::string& text) {
    return juce::String::fromUTF8(text.c_str());
}

// Turns a German source text into its translation as a std::string.
std::string text(const juce::String& german) {
    return vmp::translate(german).toStdString();
}

std::string text(const char* german) {
    return text(utf8(german));
}

// Prints the translated message and returns exit code 1, for failures while working rather than
// bad input.
int failWith(std::ostream& err, const juce::String& message) {
    err << "velmora-cli: " << text(message) << "\n";
    return kExitFailure;
}

// Removes only the first occurrence; a repeated flag leaves the second copy in args, which then
// fails the leftover check.
bool takeFlag(std::vector<std::string>& args, const std::string& flag) {
    for (auto it = args.begin(); it != args.end(); ++it)
        if (*it == flag) {
            args.erase(it);
            return true;
        }
    return false;
}

// The value after option; nothing when absent, "" when the value is missing.
std::optional<std::string> takeOption(std::vector<std::string>& args, const std::string& option) {
    // Only the first occurrence is taken, and the value is whatever argument follows, so "--code
    // --json" takes --json as the code.
    for (auto it = args.begin(); it != args.end(); ++it)
        if (*it == option) {
            // A trailing option stays in args and yields an empty string.
            if (it + 1 == args.end()) return std::string();
            std::string value = *(it + 1);
            args.erase(it, it + 2);
            return value;
        }
    return std::nullopt;
}

// ---- account ----

juce::var profileJson(AccountManager& account) {
    auto* object = new juce::DynamicObject();
    object->setProperty("signed_in", account.isSignedIn());
    object->setProperty("email", account.email());
    // Unknown verification reads as false here but as true in the text path, so JSON shows
    // unverified where the text prints no reminder.
    object->setProperty("email_verified", account.user().getProperty("email_verified", false));
    object->setProperty("cloud_sync", account.cloudSyncOn());
    object->setProperty("beta_tester", account.betaTester());
    object->setProperty("status", vmp::translate(account.statusText()));
    return juce::var(object);
}

// The profile is fetched only when signed in. fetched starts as a 200 response and is replaced
// only by a real fetch; the output is printed from the local account state even when the fetch
// fails, and such a failure then makes the exit code 1.
int printStatus(OnlineSession& session, bool json, std::ostream& out, std::ostream& err) {
    AccountManager& account = session.account();
    HttpResponse fetched{200, {}, {}};
    if (account.isSignedIn()) fetched = session.await([&](auto done) { account.fetchProfile(done); });
    if (json) {
        out << oneLineJson(profileJson(account)) << "\n";
    } else if (!account.isSignedIn()) {
        out << text(account.statusText()) << "\n";
    } else {
        out << text("Angemeldet als ") << account.email() << "\n"
            << text(account.cloudSyncOn() ? "Cloud-Sicherung eingeschaltet." : "Cloud-Sicherung ist ausgeschaltet.")
            << "\n";
        if (!static_cast<bool>(account.user().getProperty("email_verified", true)))
            out << text("Bitte bestätige deine E-Mail-Adresse (Link in deinem Postfach).") << "\n";
    }
    if (!fetched.succeeded()) return failWith(err, errorMessage(fetched));
    return kExitOk;
}

// Expects exactly the email left in args once --code is taken. The password is read as a secret
// line from the terminal, never from the arguments. An empty --code value is rejected, while an
// absent one sends an empty code.
int signIn(OnlineSession& session, std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const auto code = takeOption(args, "--code");
    if (args.size() != 1 || (code && code->empty())) return badInput(err, std::string("usage: velmora-cli ") + kAccountUsage);
    const auto password = readSecretLine(text("Passwort") + ": ");
    if (!password || password->empty()) return badInput(err, text("Bitte E-Mail und Passwort eingeben."));
    AccountManager& account = session.account();
    const HttpResponse answer = session.await([&](auto done) {
        account.signIn(fromUtf8(args[0]), fromUtf8(*password), fromUtf8(code.value_or("")), done);
    });
    session.settle();
    if (!answer.succeeded()) {
        failWith(err, errorMessage(answer));
        // When the service asks for a second factor, the extra line names the --code option to
        // retry with.
        if (errorCode(answer) == "mfa_required") err << "velmora-cli: --code CODE\n";
        return kExitFailure;
    }
    out << text("Angemeldet als ") << account.email() << "\n";
    // The sign-in worked and is printed, but exit 1 still reports that no keychain holds it.
    if (account.signInKeptInMemoryOnly())
        return failWith(err, utf8("Kein Schlüsselbund erreichbar – die Anmeldung gilt nur bis zum Beenden."));
    return kExitOk;
}

// Accepts only on or off, and checks the sign-in before sending any request.
int setCloudSync(OnlineSession& session, const std::string& choice, std::ostream& out, std::ostream& err) {
    if (choice != "on" && choice != "off") return badInput(err, std::string("usage: velmora-cli ") + kAccountUsage);
    AccountManager& account = session.account();
    if (!account.isSignedIn()) return failWith(err, account.statusText());
    const bool on = choice == "on";
    const HttpResponse answer = session.await([&](auto done) { account.setCloudSync(on, done); });
    if (!answer.succeeded()) return failWith(err, errorMessage(answer));
    out << text(on ? "Cloud-Sicherung eingeschaltet."
                   : "Cloud-Sicherung ausgeschaltet. Bereits gesicherte Daten kannst du in deinem Konto auf "
                     "der Website löschen.")
        << "\n";
    return kExitOk;
}

// ---- sync ----

juce::var syncJson(const CloudSync& sync) {
    const SyncResult& result = sync.lastResult();
    auto* object = new juce::DynamicObject();
    object->setProperty("status", vmp::translate(sync.statusText()));
    object->setProperty("uploaded", result.uploaded);
    object->setProperty("downloaded", result.downloaded);
    object->setProperty("deleted", result.deleted);
    object->setProperty("conflicts", result.conflicts);
    object->setProperty("error", vmp::translate(result.error));
    return juce::var(object);
}

// ---- update ----

const char* stateName(UpdateManager::State state) {
    // Indexed directly by the state's value, so entry i names the state whose value is i.
    static const char* const names[] = {"idle", "checking", "available", "downloading", "ready", "error",
                                        "upToDate"};
    return names[state];
}

// Pumps the message loop in 20 ms slices while a check or a download runs; it returns at once when
// neither is in progress.
void awaitUpdate(const UpdateManager& updates) {
    while (updates.state() == UpdateManager::checking || updates.state() == UpdateManager::downloading)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
}

juce::var updateJson(const UpdateManager& updates) {
    auto* object = new juce::DynamicObject();
    object->setProperty("state", stateName(updates.state()));
    object->setProperty("status", vmp::translate(updates.statusText()));
    object->setProperty("version", updates.offeredVersion());
    // The installer path is added only once a download is ready.
    if (updates.state() == UpdateManager::ready)
        object->setProperty("installer", updates.installerFile().getFullPathName());
    return juce::var(object);
}

}  // namespace

// Dispatches on the first argument. Any action whose remaining arguments don't fit, including
// status with extra words, falls through to the usage message.
int runAccount(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    std::vector<std::string> args = arguments;
    // Account, update and feedback open only the settings file in the app data folder, with the
    // command line's options, instead of building the whole program state.
    juce::PropertiesFile file(appDataFolder().getChildFile(AppState::kSettingsFileName), cliSettingsOptions());
    OnlineSession session(file, args);
    const std::string action = args.empty() ? "" : args[0];
    if (!args.empty()) args.erase(args.begin());
    if (action == "sign-in") return signIn(session, args, out, err);
    if (action == "status") {
        const bool json = takeFlag(args, "--json");
        if (args.empty()) return printStatus(session, json, out, err);
    }
    if (action == "sign-out" && args.empty()) {
        session.account().signOut();
        session.settle();
        out << text(session.account().statusText()) << "\n";
        return kExitOk;
    }
    if (action == "cloud-sync" && args.size() == 1) return setCloudSync(session, args[0], out, err);
    return badInput(err, std::string("usage: velmora-cli ") + kAccountUsage);
}

int runSync(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    std::vector<std::string> args = arguments;
    // The same state the program keeps: its presets, profiles and settings.
    AudioEngine engine;
    AppState state(engine, appDataFolder());
    OnlineSession session(state.settings(), args);
    const bool json = takeFlag(args, "--json");
    if (!args.empty()) return badInput(err, std::string("usage: velmora-cli ") + kSyncUsage);
    // Made once the profile is known, so no run of its own starts as the backup "switches on".
    CloudSync sync(session.account(), state, appDataFolder());
    std::optional<juce::String> status;
    // syncNow reports through the callback; the loop pumps messages until the callback has run,
    // with no time limit.
    sync.syncNow([&](const juce::String& finished) { status = finished; });
    while (!status) juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    session.settle();
    if (json)
        out << oneLineJson(syncJson(sync)) << "\n";
    else
        out << text(*status) << "\n";
    // Success needs no recorded error and a status that doesn't start with "Cloud-Sicherung ist",
    // the beginning of the switched-off message.
    const bool succeeded = sync.lastResult().error.isEmpty() && !status->startsWith("Cloud-Sicherung ist");
    return succeeded ? kExitOk : kExitFailure;
}

int runUpdate(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    std::vector<std::string> args = arguments;
    juce::PropertiesFile file(appDataFolder().getChildFile(AppState::kSettingsFileName), cliSettingsOptions());
    OnlineSession session(file, args);
    const bool json = takeFlag(args, "--json");
    // download is only true when it is the single remaining argument; check and download are the
    // only actions accepted.
    const bool download = args.size() == 1 && args[0] == "download";
    if (args.size() != 1 || (args[0] != "check" && !download))
        return badInput(err, std::string("usage: velmora-cli ") + kUpdateUsage);
    // Checks and downloads only: installing is the program's, which quits for it.
    UpdateSetup setup;
    // The quit hook does nothing, so the command line never exits on the updater's behalf.
    setup.quit = [] {};
    UpdateManager updates(session.account(), setup);
    updates.checkForUpdates(true);
    awaitUpdate(updates);
    // Downloads only when the check found an update; otherwise the state from the check is
    // reported as it is.
    if (download && (updates.state() == UpdateManager::available)) {
        updates.downloadUpdate();
        awaitUpdate(updates);
    }
    if (json) {
        out << oneLineJson(updateJson(updates)) << "\n";
    } else {
        out << text(updates.statusText()) << "\n";
        if (updates.state() == UpdateManager::ready) out << updates.installerFile().getFullPathName() << "\n";
    }
    // Up to date counts as success; otherwise check needs available and download needs ready. For
    // example, a download that fails after the check found an update ends in the error state and
    // exits 1.
    const bool succeeded = updates.state() == UpdateManager::upToDate ||
                           updates.state() == (download ? UpdateManager::ready : UpdateManager::available);
    return succeeded ? kExitOk : kExitFailure;
}

int runFeedback(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    std::vector<std::string> args = arguments;
    juce::PropertiesFile file(appDataFolder().getChildFile(AppState::kSettingsFileName), cliSettingsOptions());
    OnlineSession session(file, args);
    // The rating is optional and counts as "0" when absent.
    const auto rating = takeOption(args, "--rating");
    static const std::vector<std::string> kinds = {"idea", "bug", "praise", "other"};
    const bool kindKnown = !args.empty() && std::find(kinds.begin(), kinds.end(), args[0]) != kinds.end();
    const juce::String ratingText = fromUtf8(rating.value_or("0"));
    // Needs exactly a known kind and a message; the rating must be non-empty digits no greater
    // than 5, so "--rating 7" and "--rating -1" fail, "--rating 05" passes as 5, and "--rating"
    // with no value fails as empty.
    if (args.size() != 2 || !kindKnown || !ratingText.containsOnly("0123456789") || ratingText.isEmpty() ||
        ratingText.getIntValue() > 5)
        return badInput(err, std::string("usage: velmora-cli ") + kFeedbackUsage + " (N: 0 to 5)");
    const juce::String message = fromUtf8(args[1]).trim();
    // Counted after trimming, so a message of a few letters padded with spaces is still too short.
    if (message.length() < kMinFeedbackCharacters) return badInput(err, text("Bitte schreib ein paar Worte."));
    AccountManager& account = session.account();
    // Signed-out users are pointed to the feedback page under the account's base URL.
    if (!account.isSignedIn())
        return failWith(err, "Nicht angemeldet. " + account.baseUrl() + "/feedback");
    const HttpResponse answer = session.await(
        [&](auto done) { account.sendFeedback(fromUtf8(args[0]), message, ratingText.getIntValue(), done); });
    if (!answer.succeeded()) return failWith(err, errorMessage(answer));
    out << text("Danke für dein Feedback! Wir lesen jede Nachricht.") << "\n";
    return kExitOk;
}

}  // namespace vmp::cli
