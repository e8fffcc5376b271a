/*
 * Runs the cloud backup. syncNow gathers the local items and the stored sync state on the message
 * thread, and runSync talks to the service on the single worker thread through AccountManager's
 * authorized requests. finishRun then applies deletions and downloads back on the message thread
 * and writes the agreed state. running_ keeps at most one run going at a time. Runs are started by
 * the five-minute timer and by switching the backup on.
 */
#include "account/CloudSync.h"

#include "account/ServiceClient.h"
#include "i18n/Utf8.h"
#include "platform/ReplaceFile.h"
#include "presets/JsonText.h"
#include "state/AppState.h"

namespace vmp {
namespace {

// Five minutes between timer runs (300,000 ms).
constexpr int kTimerPeriodMs = 300000;
constexpr int kStartAfterEnablingMs = 1500;
constexpr int kShutdownWaitMs = 20000;

}  // namespace

bool writeSyncStateFile(const juce::File& file, const juce::var& state) {
    // The framework writes CR LF line ends.
    const juce::String text = juce::JSON::toString(state, false, kJsonMaxDecimals);
    return replaceFileThroughTemporary(file, [&](const juce::File& temporary) { return temporary.replaceWithText(text); });
}

// Cleared by the destructor, so a run that ends afterwards is dropped.
struct CloudSync::Liveness {
    // A plain bool is enough because only the message thread reads or writes it; the worker only
    // copies the pointer along.
    bool alive = true;  // message thread only
};

CloudSync::CloudSync(AccountManager& account, AppState& state, const juce::File& dataFolder)
    : account_(account),
      state_(state),
      stateFile_(dataFolder.getChildFile(kStateFileName)),
      lastSyncMs_(state.settings().getValue("cloudLastSync", "0").getLargeIntValue()),
      enabledBefore_(isEnabled()),
      alive_(std::make_shared<Liveness>()) {
    account_.addListener(this);
    startTimer(kTimerPeriodMs);
}

CloudSync::~CloudSync() {
    stopTimer();
    account_.removeListener(this);
    alive_->alive = false;
    pool_.removeAllJobs(true, kShutdownWaitMs);
}

bool CloudSync::isEnabled() const {
    return account_.isSignedIn() && account_.cloudSyncOn();
}

void CloudSync::syncNow(std::function<void(const juce::String&)> completion) {
    // A second call during a run returns without calling its completion.
    if (running_) return;
    if (!isEnabled()) {
        if (completion) completion("Cloud-Sicherung ist ausgeschaltet.");
        return;
    }
    running_ = true;
    statusText_ = utf8("Abgleich läuft …");
    // Items and state are gathered here on the message thread; the worker only works on these
    // copies.
    std::vector<SyncItem> items = collectSyncItems(state_);
    juce::var state = loadState();
    pool_.addJob([this, alive = alive_, items = std::move(items), state, deviceName = account_.deviceName(),
                  completion = std::move(completion)] {
        SyncResult result = runSync(items, state, deviceName,
                                    [this](const juce::String& method, const juce::String& path, const juce::var& body) {
                                        return account_.authorizedRequest(method, path, body);
                                    });
        // mutable lets finishRun take the result by move.
        juce::MessageManager::callAsync([this, alive, result = std::move(result), completion]() mutable {
            if (alive->alive) finishRun(std::move(result), completion);
        });
    });
}

// A state of another account, or none readable, counts as empty: the first
// run then compares contents instead of overwriting.
juce::var CloudSync::loadState() const {
    const juce::var state = parseJson(stateFile_.loadFileAsString());
    if (!state.isObject() ||
        state.getProperty("account", {}).toString() != account_.email())
        return juce::var(new juce::DynamicObject());
    return state;
}

void CloudSync::finishRun(SyncResult result, const std::function<void(const juce::String&)>& completion) {
    for (const SyncDeletion& deletion : result.deletions) applySyncDeletion(state_, deletion);
    bool currentProfileReplaced = false;
    for (const SyncDownload& download : result.downloads)
        currentProfileReplaced = applySyncDownload(state_, download) || currentProfileReplaced;
    // Downloads are re-hashed from what this PC now holds.
    if (!result.downloads.empty()) recordAgreedDownloads(result);
    // Stamping the account lets loadState accept this state on the next run.
    result.state.getDynamicObject()->setProperty("account", account_.email());
    writeSyncStateFile(stateFile_, result.state);
    // The current microphone profile is reloaded once, after all downloads, for the selected input
    // device.
    if (currentProfileReplaced) state_.loadMicProfile(state_.settings().getValue("inputDevice"));
    state_.notifyStateChanged();
    running_ = false;
    // After an error the state is still written, but the last sync time stays unchanged.
    if (result.error.isNotEmpty()) {
        statusText_ = "Abgleich fehlgeschlagen: " + result.error;
    } else {
        lastSyncMs_ = juce::Time::currentTimeMillis();
        state_.settings().setValue("cloudLastSync", juce::String(lastSyncMs_));
        statusText_ = summary(result);
    }
    lastResult_ = std::move(result);
    if (completion) completion(statusText_);
}

// What a download stored is what was agreed on, hashed as this PC holds it now.
void CloudSync::recordAgreedDownloads(SyncResult& result) {
    const std::vector<SyncItem> items = collectSyncItems(state_);
    for (const SyncDownload& download : result.downloads) {
        // Downloads with a negative version are not recorded as agreed.
        if (download.version < 0) continue;
        for (const SyncItem& item : items)
            if (item.kind == download.kind && item.name == download.name)
                result.state.getDynamicObject()->setProperty(item.key(),
                                                             syncStateEntry(download.version, item.hash));
    }
}

juce::String CloudSync::summary(const SyncResult& result) const {
    juce::String text = "Zuletzt abgeglichen: " + formatServiceDate(lastSyncMs_ / 1000);
    // Deletions count toward whether any change happened but are not listed. For example, 0
    // uploads and 2 downloads give "(0 hochgeladen, 2 geladen)", and conflicts appear only when
    // there is at least one.
    if (result.uploaded + result.downloaded + result.deleted < 1) return text;
    text << "  (" << result.uploaded << " hochgeladen, " << result.downloaded << " geladen";
    if (result.conflicts >= 1) text << ", " << result.conflicts << " Konflikte";
    return text + ")";
}

void CloudSync::accountChanged() {
    const bool enabled = isEnabled();
    if (enabled && !enabledBefore_ && !running_)
        juce::Timer::callAfterDelay(kStartAfterEnablingMs, [this, alive = alive_] {
            // Checked again when the 1500 ms delay ends, since the account may have changed in
            // between.
            if (alive->alive && isEnabled()) syncNow();
        });
    enabledBefore_ = enabled;
}

void CloudSync::timerCallback() {
    if (isEnabled() && !running_) syncNow();
}

}  // namespace vmp
