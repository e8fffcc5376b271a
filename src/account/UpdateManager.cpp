/*
 * Drives the application's self-update as a state machine on the message thread. The steps are: a
 * timed or manual check, a signed offer, the download, a check of the file, and the hand-off to a
 * separate updater process. Network and file work runs as jobs on pool_, and the results come back
 * through MessageManager::callAsync. Each job captures the shared Liveness flag, so results that
 * arrive after destruction are dropped. enterState sets state_ and the status text together and
 * notifies the listeners. The calls go in the order checkForUpdates, downloadUpdate,
 * installUpdate, and each one refuses to run unless state_ allows it.
 */
#include "account/UpdateManager.h"

#include "account/ServiceClient.h"
#include "i18n/Utf8.h"
#include "platform/AppFolders.h"
#include "platform/DetachedProcess.h"
#include "state/ApplicationVersion.h"
#include "state/CallListeners.h"

#include <sodium.h>

#include <atomic>

namespace vmp {
namespace {

constexpr int kFirstCheckMs = 20000;
// Six hours: 6 × 3600 × 1000 = 21 600 000 ms, which fits in an int.
constexpr int kCheckPeriodMs = 6 * 3600 * 1000;
// A check in flight ends within its request timeout; shutting down waits for it.
constexpr int kShutdownWaitMs = kServiceTimeoutMs + 2000;

// Worker threads (the framework asks the system once): a hash, so the
// service never sees the machine's hardware identifiers.
juce::String deviceIdentifier() {
    juce::String source = juce::SystemStats::getUniqueDeviceID();
    // When the framework gives no device ID, the computer name and logon name are used instead.
    if (source.isEmpty()) source = juce::SystemStats::getComputerName() + juce::SystemStats::getLogonName();
    // The fixed prefix keeps this hash apart from a plain SHA-256 of the same identifier.
    const juce::String salted = "VelmoraPro device " + source;
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(salted.toRawUTF8()),
                       salted.getNumBytesAsUTF8());
    // Only the first 32 hex characters are sent, which is 16 of the 32 digest bytes.
    return juce::String::toHexString(digest, sizeof(digest), 0).substring(0, 32);
}

}  // namespace

// Shared with every queued job and the download listener: cleared by the
// destructor, so late results find their owner gone.
struct UpdateManager::Liveness {
    // Set to false only in the destructor, before the pool is emptied; every posted callback
    // checks it first.
    std::atomic<bool> alive{true};
};

// The framework's download listener. Its callbacks come on the download
// thread; they only post to the message thread. Progress messages are folded
// into one while an earlier one is still waiting.
class UpdateManager::Download : public juce::URL::DownloadTaskListener {
  public:
    Download(UpdateManager& owner, std::shared_ptr<Liveness> alive)
        : owner_(owner), alive_(std::move(alive)) {}

    // Download thread.
    void progress(juce::URL::DownloadTask*, juce::int64 bytes, juce::int64 total) override {
        bytes_ = bytes;
        total_ = total;
        // The first progress call sets the flag and posts. Later calls only update bytes_ and
        // total_ until the message thread clears the flag, and the posted callback then reads the
        // latest values.
        if (progressPosted_.exchange(true)) return;
        juce::MessageManager::callAsync([this, alive = alive_] {
            if (!alive->alive) return;
            // The flag is cleared before reporting, so a progress call that arrives during
            // downloadProgressed posts again.
            progressPosted_ = false;
            owner_.downloadProgressed(bytes_, total_);
        });
    }

    // Download thread. Only a complete answer 200 counts: 206 or 404 bring
    // something else than the installer.
    void finished(juce::URL::DownloadTask* task, bool success) override {
        // The status code is read here on the download thread, while the task is still there.
        const bool complete = success && task->statusCode() == 200;
        juce::MessageManager::callAsync([this, alive = alive_, complete] {
            if (alive->alive) owner_.downloadFinished(complete);
        });
    }

  private:
    UpdateManager& owner_;
    std::shared_ptr<Liveness> alive_;
    std::atomic<juce::int64> bytes_{0}, total_{0};
    std::atomic<bool> progressPosted_{false};
};

juce::File UpdateSetup::defaultUpdatesFolder() {
    return localDataFolder().getChildFile("updates");
}

void UpdateSetup::quitApplication() {
    if (auto* application = juce::JUCEApplicationBase::getInstance()) application->systemRequestedQuit();
}

UpdateManager::UpdateManager(AccountManager& account, UpdateSetup setup)
    : account_(account), setup_(std::move(setup)), alive_(std::make_shared<Liveness>()) {
    // The listener shares the same flag, so its posted callbacks also notice destruction.
    download_ = std::make_unique<Download>(*this, alive_);
    cleanUpdatesFolder();
    // A development build never looks by itself.
    if (hasUpdateKey()) startTimer(kFirstCheckMs);
}

UpdateManager::~UpdateManager() {
    // Order matters. The timer stops first so no new check starts, then the flag is cleared so
    // queued callbacks do nothing. After that, pending jobs are removed and running ones are
    // waited for up to 17 000 ms (15 000 + 2 000).
    stopTimer();
    alive_->alive = false;
    pool_.removeAllJobs(true, kShutdownWaitMs);
    // Stops a running download and waits for its thread, which uses download_.
    downloadTask_.reset();
}

// A half-finished download never survives a restart; the updater's log and
// backup stay.
void UpdateManager::cleanUpdatesFolder() const {
    setup_.updatesFolder.createDirectory();
    // Only the folder's direct children are visited, files and folders alike; each is removed with
    // all its contents unless it is one of the two kept names.
    for (const auto& entry : juce::RangedDirectoryIterator(setup_.updatesFolder, false, "*",
                                                           juce::File::findFilesAndDirectories)) {
        const juce::String name = entry.getFile().getFileName();
        if (name != "updater.log" && name != "backup") entry.getFile().deleteRecursively();
    }
}

void UpdateManager::timerCallback() {
    // The timer is re-armed with the long period, so after the first 20 s the checks repeat every
    // six hours.
    startTimer(kCheckPeriodMs);
    // No timed check runs while checking, downloading, or while an offer is available or ready to
    // install.
    if (state_ == idle || state_ == error || state_ == upToDate) checkForUpdates(false);
}

juce::String UpdateManager::statusText() const {
    const std::lock_guard lock(statusLock_);
    return statusText_;
}

void UpdateManager::setStatusText(const juce::String& text) {
    const std::lock_guard lock(statusLock_);
    statusText_ = text;
}

void UpdateManager::enterState(State state, const juce::String& text) {
    state_ = state;
    setStatusText(text);
    notifyListeners();
}

void UpdateManager::notifyListeners() {
    callListeners(listeners_, [](Listener& listener) { listener.updateStateChanged(); });
}

juce::String UpdateManager::offeredVersion() const {
    return offer_ ? offer_->manifest.version : juce::String();
}

juce::String UpdateManager::notes() const {
    return offer_ ? offer_->notes : juce::String();
}

bool UpdateManager::isCritical() const {
    return offer_ && offer_->critical;
}

// ---- check ----

void UpdateManager::checkForUpdates(bool manual) {
    // Without an update key, only a manual check shows an error; timed checks end without a
    // message.
    if (!hasUpdateKey()) {
        if (manual)
            enterState(error,
                       utf8("In diesem Build ist kein Update-Schlüssel hinterlegt (Entwicklungsversion)."));
        return;
    }
    // A new request while checking or downloading is ignored, whether it is manual or not.
    if (state_ == checking || state_ == downloading) return;
    enterState(checking, utf8("Suche nach Updates …"));
    // The beta choice is read here on the message thread and carried into the job.
    const bool beta = account_.betaTester();
    pool_.addJob([this, alive = alive_, manual, beta] {
        juce::String path = "/api/v1/updates/check?version=" + juce::String(kApplicationVersion) +
                            "&device=" + deviceIdentifier() + "&channel=" + (beta ? "beta" : "stable");
#if JUCE_LINUX
        // The service holds packages for both systems; Linux takes its .deb.
        path << "&platform=linux";
#endif
        // When signed in, the account's authorized request is used; otherwise the request goes to
        // the base address without a token.
        const HttpResponse response = account_.isSignedIn()
                                          ? account_.authorizedRequest("GET", path)
                                          : performRequest("GET", account_.baseUrl() + path, {}, {});
        juce::MessageManager::callAsync([this, alive, response, manual, beta] {
            if (alive->alive) takeCheckAnswer(response, manual, beta);
        });
    });
}

void UpdateManager::takeCheckAnswer(const HttpResponse& response, bool manual, bool askedForBeta) {
    if (!response.succeeded()) {
        // A failed timed check returns to idle with the reason as text; only a manual check shows
        // the error state.
        enterState(manual ? error : idle, errorMessage(response));
        return;
    }
    if (!static_cast<bool>(response.json.getProperty("update", false))) {
        enterState(upToDate, "Velmora Pro ist aktuell (" + juce::String(kApplicationVersion) + ").");
        return;
    }
    const juce::var release = response.json.getProperty("release", {});
    const auto text = [&](const char* key) { return release.getProperty(key, {}).toString(); };
    // The empty first member is the parsed manifest, filled in only after the signature has been
    // verified over manifestText.
    Offer offer{{},
                text("manifest"),
                text("signature"),
                text("notes"),
                text("download_url"),
                static_cast<bool>(release.getProperty("critical", false)),
                text("kind") == "rollback"};
    // The signature is checked against the manifest text exactly as received; parsing happens only
    // after that check passes.
    const juce::String problem = verifyManifest(setup_.publicKey, offer.signature, offer.manifestText);
    if (problem.isNotEmpty()) {
        enterState(error, problem);
        return;
    }
    offer.manifest = parseManifest(offer.manifestText);
    // A validly signed release can still be refused, because its version does not fit or it is a
    // beta that was not asked for.
    if (!acceptable(offer, askedForBeta)) {
        enterState(error, utf8("Der Server hat ein unzulässiges Update angeboten – ignoriert."));
        return;
    }
    // Only an accepted offer replaces offer_; the error paths above leave any earlier offer in
    // place.
    offer_ = std::move(offer);
    enterState(available, availableText());
}

// A correction release must name this version; anything else must be newer.
// Beta releases only when this check asked for them.
bool UpdateManager::acceptable(const Offer& offer, bool askedForBeta) const {
    const juce::String installed = kApplicationVersion;
    const bool versionFits = offer.isRollback ? offer.manifest.rollbackFrom.contains(installed)
                                              : compareVersions(offer.manifest.version, installed) > 0;
    return versionFits && (offer.manifest.channel != "beta" || askedForBeta);
}

juce::String UpdateManager::availableText() const {
    juce::String text = (offer_->isRollback ? "Korrekturversion " : "Neue Version ") +
                        offer_->manifest.version + utf8(" verfügbar");
    if (offer_->critical) text << utf8(" – wichtiges Sicherheitsupdate");
    return text;
}

// ---- download ----

void UpdateManager::downloadUpdate() {
    // The error state is allowed so a failed download can be retried with the same offer.
    if ((state_ != available && state_ != error) || !offer_) return;
    // Plain HTTP only to this machine, as for every service request.
    if (!isSafeServiceUrl(offer_->downloadUrl)) {
        enterState(error, "Unsichere Download-Adresse.");
        return;
    }
    installerFile_ = setup_.updatesFolder.getChildFile(offer_->manifest.file);
    // Any older file with the same name is removed before the download starts.
    installerFile_.deleteFile();
    progress_ = 0.0f;
    enterState(downloading, utf8("Lade Update herunter …"));
    startDownload();
}

// The connection is opened on the worker, so a slow server never holds up
// the message thread.
void UpdateManager::startDownload() {
    // The address and the target are copied into the job, so later changes to offer_ do not affect
    // it.
    pool_.addJob([this, alive = alive_, address = offer_->downloadUrl, target = installerFile_] {
        // The previous task is destroyed first, which stops it, before a new one takes its place.
        downloadTask_.reset();
        downloadTask_ = juce::URL(address).downloadToFile(
            target, juce::URL::DownloadTaskOptions().withListener(download_.get()));
        // A null task means the download never started, so the failure is reported here instead of
        // through the listener.
        if (downloadTask_ != nullptr) return;
        juce::MessageManager::callAsync([this, alive] {
            if (!alive->alive) return;
            installerFile_.deleteFile();
            enterState(error, "Download konnte nicht gestartet werden.");
        });
    });
}

void UpdateManager::downloadProgressed(juce::int64 bytes, juce::int64 total) {
    if (state_ != downloading) return;
    // Example: 3 MB of 12 MB gives 0.25. A total of 0 or less shows 0.
    progress_ =
        total > 0 ? static_cast<float>(static_cast<double>(bytes) / static_cast<double>(total)) : 0.0f;
    notifyListeners();
}

void UpdateManager::downloadFinished(bool success) {
    if (!success) {
        installerFile_.deleteFile();
        enterState(error, utf8("Download fehlgeschlagen. Bitte später erneut versuchen."));
        return;
    }
    progress_ = 1.0f;
    // The state stays downloading during the check, so neither a new check nor a new download can
    // start.
    enterState(downloading, utf8("Prüfe Signatur und Prüfsumme …"));
    pool_.addJob([this, alive = alive_, installer = installerFile_, manifest = offer_->manifest] {
        // The file check runs on the worker, not on the message thread.
        const juce::String problem = checkInstallerFile(installer, manifest);
        juce::MessageManager::callAsync([this, alive, problem] {
            if (alive->alive) fileChecked(problem);
        });
    });
}

void UpdateManager::fileChecked(const juce::String& problem) {
    juce::String failure = problem;
    // The manifest and signature are written beside the installer; the updater receives that file
    // through --manifest.
    if (failure.isEmpty() && !writeSidecar(installerFile_, offer_->manifestText, offer_->signature))
        failure = "Heruntergeladene Datei nicht lesbar.";
    if (failure.isNotEmpty()) {
        installerFile_.deleteFile();
        enterState(error, failure);
        return;
    }
    enterState(ready, "Update " + offer_->manifest.version + " ist bereit zur Installation.");
}

// ---- install ----

juce::String UpdateManager::installUpdate() {
    if (state_ != ready) return utf8("Kein geprüftes Update bereit.");
    // The file is checked again right before installing, since it has been sitting on disk since
    // the download.
    const juce::String problem = checkInstallerFile(installerFile_, offer_->manifest);
    if (problem.isNotEmpty()) {
        enterState(error, problem);
        return problem;
    }
    juce::File updater;
    // A missing or uncopyable updater is returned as text, and the state does not change.
    if (const juce::String missing = prepareUpdater(updater); missing.isNotEmpty()) return missing;
    const juce::StringArray arguments{"--installer", installerFile_.getFullPathName(),
                                      "--manifest",  sidecarFileFor(installerFile_).getFullPathName(),
                                      "--pid",       juce::String(currentProcessId()),
                                      "--app",       setup_.program.getFullPathName()};
    // The updater receives this process's id and the program path through its arguments.
    if (!startDetached(updater, arguments)) return "Updater konnte nicht gestartet werden.";
    juce::Logger::writeToLog("Update " + offer_->manifest.version +
                             utf8(" wird installiert – Anwendung beendet sich."));
    // The application quits only after the updater has started; with no quit function set, it
    // keeps running.
    if (setup_.quit) setup_.quit();
    return {};
}

// The updater runs from a copy, so the installer can replace the original.
juce::String UpdateManager::prepareUpdater(juce::File& copy) const {
    const juce::File original = setup_.program.getSiblingFile(kUpdaterName);
    if (!original.existsAsFile())
        return kUpdaterName + utf8(" fehlt – bitte den Installer manuell von der Website laden.");
    copy = setup_.updatesFolder.getChildFile(kUpdaterCopyName);
    // An old copy is removed first. JUCE's deleteFile also reports success when no file exists, so
    // a first run passes this step.
    if (!copy.deleteFile() || !original.copyFileTo(copy)) return "Updater konnte nicht vorbereitet werden.";
    // The copy is marked executable, since the copy step itself is not relied on to carry that
    // permission.
    copy.setExecutePermission(true);
    return {};
}

}  // namespace vmp
