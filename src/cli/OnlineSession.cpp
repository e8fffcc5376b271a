/*
 * Sets up one command's online session on the calling thread, made the message thread, and turns
 * the account's asynchronous requests into blocking calls. The constructor layers a session
 * PropertySet over the stored settings, takes an optional server override off the arguments,
 * builds the AccountManager and settles any requests it starts at once. await and settle both spin
 * the message loop in 20 ms steps under one shared 60 s limit, so a command never waits longer
 * than that.
 */
#include "cli/OnlineSession.h"

#include "i18n/Utf8.h"
#include "platform/AppFolders.h"
#include "state/AppState.h"

#include <juce_events/juce_events.h>

namespace vmp::cli {
namespace {

// Every request ends within its own timeout; a renewal adds one more.
constexpr juce::uint32 kLongestWaitMs = 60000;

template <typename Condition>
void runMessageLoopUntil(Condition done) {
    // The deadline is fixed before the first step; a completion that arrives after it is never
    // seen.
    const auto end = juce::Time::getMillisecondCounter() + kLongestWaitMs;
    while (!done() && juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
}

}  // namespace

juce::PropertiesFile::Options cliSettingsOptions() {
    auto options = AppState::settingsOptions();
    // -1 turns off the timed save, so nothing is written to the settings file on a timer.
    options.millisecondsBeforeSaving = -1;
    return options;
}

OnlineSession::OnlineSession(juce::PropertySet& base, std::vector<std::string>& args) {
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    settings_.setFallbackPropertySet(&base);
    if (!args.empty() && args[0].rfind(kServerPrefix, 0) == 0) {
        settings_.setValue("serverUrl", juce::String::fromUTF8(args[0].substr(std::string(kServerPrefix).size()).c_str()));
        args.erase(args.begin());
    }
    appDataFolder().createDirectory();
    account_ = std::make_unique<AccountManager>(settings_, appDataFolder());
    settle();
}

HttpResponse OnlineSession::await(const std::function<void(AccountManager::Completion)>& start) {
    std::optional<HttpResponse> answer;
    start([&answer](const HttpResponse& response) { answer = response; });
    runMessageLoopUntil([&] { return answer.has_value(); });
    // With no answer in time the caller gets status 0 with a fixed error text.
    return answer.value_or(HttpResponse{0, {}, utf8("Zeitüberschreitung")});
}

void OnlineSession::settle() {
    runMessageLoopUntil([this] { return account_->pendingRequests() == 0; });
    // Work the completions posted (a renewed token file, say).
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
}

}  // namespace vmp::cli
