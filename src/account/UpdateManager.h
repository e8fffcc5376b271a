#pragma once

#include "account/AccountManager.h"
#include "account/UpdateManifest.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace vmp {

// Where updates come from and go to. The defaults are the installed program's;
// tests put in their own folder, key, program and quit action.
struct UpdateSetup {
    // "updates" in the program's local data folder.
    static juce::File defaultUpdatesFolder();
    // The program's normal quit path, when it runs as an application.
    static void quitApplication();

    juce::File updatesFolder = defaultUpdatesFolder();
    juce::String publicKey = compiledUpdatePublicKey();
    // The running file itself: the name it was started by may be a bare name found on PATH.
    juce::File program = juce::File::getSpecialLocation(juce::File::hostApplicationPath);
    std::function<void()> quit = quitApplication;
};

// Looks for signed updates, downloads the installer, checks it and hands it
// to the updater program. State changes, the status text and the listeners
// belong to the message thread; checks and file checks run on a pool of one
// worker thread, the download on the framework's download thread.
class UpdateManager : private juce::Timer {
  public:
    // Fixed numbers: the account page shows the state by them.
    enum State { idle = 0, checking = 1, available = 2, downloading = 3, ready = 4, error = 5, upToDate = 6 };

    class Listener {
      public:
        virtual ~Listener() = default;
        // Message thread, after every state or progress change.
        virtual void updateStateChanged() = 0;
    };
    class Download;

#if JUCE_WINDOWS
    static inline const juce::String kUpdaterName = "VelmoraUpdater.exe";
    static inline const juce::String kUpdaterCopyName = "VelmoraUpdater-run.exe";
#else
    static inline const juce::String kUpdaterName = "velmora-updater";
    static inline const juce::String kUpdaterCopyName = "velmora-updater-run";
#endif

    // Message thread. Cleans the updates folder and starts the timer.
    explicit UpdateManager(AccountManager& account, UpdateSetup setup = {});
    ~UpdateManager() override;

    // ---- message thread ----
    void checkForUpdates(bool manual);
    void downloadUpdate();
    // Empty when the updater was started and the program is quitting.
    juce::String installUpdate();

    State state() const {
        return state_;
    }
    float progress() const {
        return progress_;
    }
    juce::String offeredVersion() const;
    juce::String notes() const;
    bool isCritical() const;
    bool hasUpdateKey() const {
        return setup_.publicKey.isNotEmpty();
    }
    const juce::File& installerFile() const {
        return installerFile_;
    }

    void addListener(Listener* listener) {
        listeners_.add(listener);
    }
    void removeListener(Listener* listener) {
        listeners_.remove(listener);
    }

    // ---- any thread ----
    juce::String statusText() const;

  private:
    struct Liveness;
    struct Offer {
        UpdateManifest manifest;
        juce::String manifestText, signature, notes, downloadUrl;
        bool critical = false;
        bool isRollback = false;
    };

    void timerCallback() override;
    void cleanUpdatesFolder() const;
    void enterState(State state, const juce::String& text);
    void setStatusText(const juce::String& text);
    void notifyListeners();
    void takeCheckAnswer(const HttpResponse& response, bool manual, bool askedForBeta);
    bool acceptable(const Offer& offer, bool askedForBeta) const;
    juce::String availableText() const;
    void startDownload();
    void downloadProgressed(juce::int64 bytes, juce::int64 total);
    void downloadFinished(bool success);
    void fileChecked(const juce::String& problem);
    juce::String prepareUpdater(juce::File& copy) const;

    AccountManager& account_;
    UpdateSetup setup_;
    State state_ = idle;
    mutable std::mutex statusLock_;
    juce::String statusText_;
    float progress_ = 0.0f;
    std::optional<Offer> offer_;
    juce::File installerFile_;
    std::shared_ptr<Liveness> alive_;
    std::unique_ptr<Download> download_;
    // Created and replaced only by jobs on the pool; the destructor drops it
    // after the pool has stopped.
    std::unique_ptr<juce::URL::DownloadTask> downloadTask_;
    juce::ListenerList<Listener> listeners_;
    juce::ThreadPool pool_{1};
};

}  // namespace vmp
