#pragma once

#include "account/AccountManager.h"
#include "account/SyncRun.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>

namespace vmp {

class AppState;

// Any thread: writes the sync state in its file layout (multi-line JSON, CR LF)
// through a temporary file, so a crash leaves the old or the new state.
bool writeSyncStateFile(const juce::File& file, const juce::var& state);

// Cloud backup of presets, microphone profiles, program rules and interface
// settings: one run at a time on its own worker thread, started by the timer,
// by the account page, or when the backup is switched on. Everything that
// changes this PC happens on the message thread after a run.
class CloudSync : private AccountManager::Listener, private juce::Timer {
  public:
    static inline const juce::String kStateFileName = "cloud_sync_state.json";

    // Message thread; dataFolder holds the state file.
    CloudSync(AccountManager& account, AppState& state, const juce::File& dataFolder);
    ~CloudSync() override;

    // ---- message thread ----
    // Not called when a run is already going.
    void syncNow(std::function<void(const juce::String& status)> completion = {});
    bool isEnabled() const;
    bool isRunning() const { return running_; }
    const juce::String& statusText() const { return statusText_; }
    juce::int64 lastSync() const { return lastSyncMs_; }
    // What the last finished run did (its counts and error).
    const SyncResult& lastResult() const { return lastResult_; }

  private:
    struct Liveness;

    void accountChanged() override;
    void timerCallback() override;
    juce::var loadState() const;
    void finishRun(SyncResult result, const std::function<void(const juce::String&)>& completion);
    void recordAgreedDownloads(SyncResult& result);
    juce::String summary(const SyncResult& result) const;

    AccountManager& account_;
    AppState& state_;
    juce::File stateFile_;
    bool running_ = false;
    juce::String statusText_;
    juce::int64 lastSyncMs_ = 0;
    SyncResult lastResult_;
    bool enabledBefore_ = false;
    std::shared_ptr<Liveness> alive_;
    juce::ThreadPool pool_{1};
};

}  // namespace vmp
