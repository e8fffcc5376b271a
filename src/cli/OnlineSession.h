#pragma once

#include "account/AccountManager.h"

#include <juce_data_structures/juce_data_structures.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vmp::cli {

// The account as the program has it (its settings, its sealed token file), on
// this thread as the message thread, for one command. A "--server=URL" first
// argument is taken off args and overrides "serverUrl" for this run only.
class OnlineSession {
  public:
    static constexpr const char* kServerPrefix = "--server=";

    // base: the settings file's values; the session never writes to it.
    OnlineSession(juce::PropertySet& base, std::vector<std::string>& args);

    AccountManager& account() { return *account_; }
    juce::PropertySet& settings() { return settings_; }

    // Runs the message loop until the operation's completion came.
    HttpResponse await(const std::function<void(AccountManager::Completion)>& start);
    // Runs the message loop until no request of the account is left.
    void settle();

  private:
    juce::PropertySet settings_;
    std::unique_ptr<AccountManager> account_;
};

// The program's settings file, read without saving on a timer.
juce::PropertiesFile::Options cliSettingsOptions();

}  // namespace vmp::cli
