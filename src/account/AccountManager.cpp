/*
 * Keeps the account session: the refresh token and e-mail are loaded from and sealed back into the
 * token file, the profile is fetched from the service, and sign-in works by password or by a
 * browser code. Each request runs on the worker pool through runAsync, and its completion is
 * posted back to the message thread, where tokens, profile and listeners change. The shared
 * Liveness flag drops completions that arrive after destruction. authorizedRequest renews the
 * tokens once on a 401, and a renewal refused with 401 or 403 clears the session on the message
 * thread.
 */
#include "account/AccountManager.h"

#include "account/ServiceClient.h"
#include "i18n/Translation.h"
#include "platform/DataProtection.h"
#include "platform/DesktopShell.h"
#include "platform/ReplaceFile.h"
#include "presets/JsonText.h"
#include "state/ApplicationVersion.h"
#include "state/CallListeners.h"

namespace vmp {
namespace {

// The timer only checks once a minute; the profile is refetched when more than six hours (6 × 3600
// × 1000 = 21,600,000 ms) have passed since the last fetch.
constexpr int kTimerPeriodMs = 60000;
constexpr juce::int64 kProfileRefreshMs = 6LL * 3600 * 1000;
constexpr int kSignOutTimeoutMs = 5000;
// 300 polls with a 2000 ms pause each give the roughly ten minutes a browser sign-in may take (300
// × 2 s = 600 s), plus the time the requests themselves take.
constexpr int kMaxPolls = 300;
constexpr int kPollPauseMs = 2000;
// A request in flight ends within its own timeout; shutting down waits for it.
constexpr int kShutdownWaitMs = kServiceTimeoutMs + 2000;

// The result is sent as device_name at sign-in. A blank or all-space system name falls back to a
// fixed name for the platform.
juce::String computerName() {
    const juce::String name = juce::SystemStats::getComputerName().trim();
    if (name.isNotEmpty()) return name;
#if JUCE_WINDOWS
    return "Windows-PC";
#else
    return "Linux-PC";
#endif
}

// A duplicate key keeps the later value, because setProperty overwrites an existing property.
juce::var jsonObject(std::initializer_list<std::pair<const char*, juce::var>> members) {
    auto* object = new juce::DynamicObject();
    for (const auto& [key, value] : members) object->setProperty(key, value);
    return juce::var(object);
}

}  // namespace

// Shared with every queued job: cleared by the destructor, so a late
// completion finds its owner gone.
struct AccountManager::Liveness {
    // Atomic because worker threads read it in pollBrowserSignIn while the destructor writes it on
    // the message thread.
    std::atomic<bool> alive{true};
};

AccountManager::AccountManager(juce::PropertySet& settings, const juce::File& dataFolder)
    : settings_(settings),
      tokenFile_(dataFolder.getChildFile(kTokenFileName)),
      deviceName_(computerName()),
      alive_(std::make_shared<Liveness>()) {
    // No access token is stored in the file, so a stored refresh token makes isSignedIn true and
    // the first profile fetch goes through a token renewal.
    loadTokenFile();
    if (isSignedIn()) fetchProfile();
    startTimer(kTimerPeriodMs);
}

// Order matters: the timer stops, queued completions are made to return early, a running poll loop
// sees a new attempt number and exits, and then the destructor waits up to kShutdownWaitMs for the
// jobs.
AccountManager::~AccountManager() {
    stopTimer();
    alive_->alive = false;
    ++browserAttempt_;
    pool_.removeAllJobs(true, kShutdownWaitMs);
}

bool AccountManager::isSignedIn() const {
    // Holding a refresh token is what counts as signed in; an access token alone does not.
    return refreshToken().isNotEmpty();
}

juce::String AccountManager::baseUrl() const {
    return vmp::baseUrl(settings_);
}

juce::String AccountManager::accessToken() const {
    const std::lock_guard lock(tokenLock_);
    return accessToken_;
}

juce::String AccountManager::refreshToken() const {
    const std::lock_guard lock(tokenLock_);
    return refreshToken_;
}

bool AccountManager::cloudSyncOn() const {
    // False while the profile is void, that is, when signed out or before the first fetch
    // answered.
    return static_cast<bool>(user_.getProperty("cloud_sync", false));
}

bool AccountManager::betaTester() const {
    return static_cast<bool>(user_.getProperty("beta_tester", false));
}

// ---- token file ----

void AccountManager::loadTokenFile() {
    // On a missing file, a failed read or a failed unsealing, the manager stays signed out. JSON
    // without these members gives empty strings.
    if (!tokenFile_.existsAsFile()) return;
    juce::MemoryBlock sealed;
    if (!tokenFile_.loadFileAsData(sealed)) return;
    const auto plain = unprotectForUser(sealed);
    if (!plain) return;
    const juce::var json = parseJson(plain->toString());
    const std::lock_guard lock(tokenLock_);
    refreshToken_ = json.getProperty("refresh_token", {}).toString();
    email_ = json.getProperty("email", {}).toString();
}

// Never in the clear: when sealing fails the file goes and the sign-in lives
// in this process only.
void AccountManager::saveTokenFile() {
    const juce::String token = refreshToken();
    // Reset first, so the flag reflects only this save. An empty token, as after clearSession,
    // just removes the file.
    keptInMemoryOnly_ = false;
    if (token.isEmpty()) {
        tokenFile_.deleteFile();
        return;
    }
    const juce::String json = oneLineJson(jsonObject({{"refresh_token", token}, {"email", email_}}));
    const auto sealed = protectForUser(juce::MemoryBlock(json.toRawUTF8(), json.getNumBytesAsUTF8()));
    const bool written = sealed && replaceFileThroughTemporary(tokenFile_, [&](const juce::File& file) {
                             return file.replaceWithData(sealed->getData(), sealed->getSize());
                         });
    // Either failure also deletes any older sealed file, so it cannot bring back an earlier
    // sign-in at the next start.
    if (!written) {
        tokenFile_.deleteFile();
        keptInMemoryOnly_ = true;
    }
}

void AccountManager::storeTokens(const juce::var& json) {
    // Both tokens are replaced together under the lock; a reply that lacks a member clears that
    // token.
    const std::lock_guard lock(tokenLock_);
    accessToken_ = json.getProperty("access_token", {}).toString();
    refreshToken_ = json.getProperty("refresh_token", {}).toString();
}

void AccountManager::takeTokens(const juce::var& json) {
    // A reply with a "user" member updates the profile before the file is saved, so the saved
    // e-mail is the new one.
    storeTokens(json);
    const juce::var user = json.getProperty("user", {});
    if (!user.isVoid()) takeProfile(user);
    saveTokenFile();
}

void AccountManager::takeProfile(const juce::var& profile) {
    user_ = profile;
    const juce::String email = profile.getProperty("email", {}).toString();
    // email_ keeps its old value when the profile has none.
    if (email.isNotEmpty()) email_ = email;
}

// ---- requests ----

void AccountManager::runAsync(Request request, Completion completion) {
    // pending_ goes up here and down only in the completion on the message thread; timerCallback
    // skips its refresh while it is above zero. The job holds its own copy of alive_, so the flag
    // stays readable after the manager is gone.
    ++pending_;
    pool_.addJob([this, alive = alive_, request = std::move(request), completion = std::move(completion)] {
        HttpResponse response = request();
        juce::MessageManager::callAsync([this, alive, response, completion] {
            if (!alive->alive) return;
            --pending_;
            if (completion) completion(response);
        });
    });
}

void AccountManager::runAuthorizedAsync(const juce::String& method, const juce::String& path,
                                        const juce::var& body, Completion completion) {
    runAsync([this, method, path, body] { return authorizedRequest(method, path, body); }, std::move(completion));
}

HttpResponse AccountManager::authorizedRequest(const juce::String& method, const juce::String& path,
                                               const juce::var& body) {
    // Tokens are read once. Without an access token the request goes straight to renewal, and a
    // retry that again gets 401 is returned as it is, so each call renews at most once.
    const juce::String access = accessToken();
    const juce::String refresh = refreshToken();
    const juce::String url = baseUrl() + path;
    HttpResponse response;
    if (access.isNotEmpty()) {
        response = performRequest(method, url, body, access);
        if (response.status != 401) return response;
    }
    // Without a refresh token the caller gets the 401 answer, or an empty response if no request
    // was made.
    if (refresh.isEmpty()) return response;
    const HttpResponse renewal = renewTokens(refresh);
    // A failed renewal's answer is returned in place of the original request's answer.
    if (!renewal.succeeded()) return renewal;
    return performRequest(method, url, body, accessToken());
}

HttpResponse AccountManager::renewTokens(const juce::String& refresh) {
    const HttpResponse renewal =
        performRequest("POST", baseUrl() + "/api/v1/auth/refresh", jsonObject({{"refresh_token", refresh}}), {});
    // Only a refusal with 401 or 403 ends the session; network errors and other statuses keep the
    // tokens for a later attempt.
    if (renewal.succeeded()) {
        storeRenewedTokens(renewal.json);
    } else if (renewal.status == 401 || renewal.status == 403) {
        // Posted because clearSession touches the profile, the file and the listeners, which
        // belong to the message thread.
        juce::MessageManager::callAsync([this, alive = alive_, message = errorMessage(renewal)] {
            if (alive->alive) clearSession(message);
        });
    }
    return renewal;
}

// Worker thread: the tokens change under the lock; the file is written on the
// message thread, which owns everything else of the account.
void AccountManager::storeRenewedTokens(const juce::var& json) {
    storeTokens(json);
    juce::MessageManager::callAsync([this, alive = alive_] {
        if (alive->alive) saveTokenFile();
    });
}

void AccountManager::notifyListeners() {
    callListeners(listeners_, [](Listener& listener) { listener.accountChanged(); });
}

// ---- operations ----

void AccountManager::signIn(const juce::String& email, const juce::String& password,
                            const juce::String& oneTimeCode, Completion completion) {
    const juce::var body = jsonObject({{"email", email.trim()},
                                       {"password", password},
                                       {"totp", oneTimeCode.trim()},
                                       {"device_name", deviceName_},
                                       {"remember", true}});
    const juce::String url = baseUrl() + "/api/v1/auth/login";
    runAsync([url, body] { return performRequest("POST", url, body, {}); },
             [this, completion = std::move(completion)](const HttpResponse& response) {
                 // On success the tokens, and the profile if the reply carries one, are taken, and
                 // then the full profile is fetched. The completion runs before the listeners on
                 // every outcome.
                 if (response.succeeded()) {
                     takeTokens(response.json);
                     fetchProfile();
                 }
                 if (completion) completion(response);
                 notifyListeners();
             });
}

void AccountManager::startBrowserSignIn(std::function<void(const juce::String&)> codeShown,
                                        Completion completion) {
    // The base is captured once, so the start request and the fallback page both use the same
    // server.
    const juce::String base = baseUrl();
    const juce::var body = jsonObject({{"device_name", deviceName_}});
    runAsync([base, body] { return performRequest("POST", base + "/api/v1/auth/app-login/start", body, {}); },
             [this, base, codeShown = std::move(codeShown),
              completion = std::move(completion)](const HttpResponse& started) {
                 if (!started.succeeded()) {
                     if (completion) completion(started);
                     notifyListeners();
                     return;
                 }
                 const juce::String pollToken = started.json.getProperty("poll_token", {}).toString();
                 // When the answer has no "url" member, a page on the service base is opened
                 // instead.
                 const juce::String url = started.json.getProperty("url", base + "/app-anmeldung").toString();
                 openWebPage(url);
                 if (codeShown) codeShown(started.json.getProperty("user_code", {}).toString());
                 // The attempt number is taken as a snapshot. cancelBrowserSignIn or the
                 // destructor increments browserAttempt_, which stops the poll loop and makes this
                 // completion return without taking tokens or calling completion.
                 const int attempt = browserAttempt_;
                 runAsync([this, pollToken, attempt] { return pollBrowserSignIn(pollToken, attempt); },
                          [this, attempt, completion](const HttpResponse& last) {
                              if (attempt != browserAttempt_) return;
                              if (last.succeeded() && last.json.getProperty("status", {}).toString() == "ok") {
                                  takeTokens(last.json);
                                  fetchProfile();
                              }
                              if (completion) completion(last);
                              notifyListeners();
                          });
             });
}

// Worker thread: polls until the browser confirmed, the service refused, the
// attempt was abandoned, or about ten minutes passed.
HttpResponse AccountManager::pollBrowserSignIn(const juce::String& pollToken, int attempt) const {
    const juce::String url = baseUrl() + "/api/v1/auth/app-login/poll";
    const juce::var body = jsonObject({{"poll_token", pollToken}});
    HttpResponse last;
    // Checked again before every poll and every 100 ms nap.
    const auto current = [&] { return alive_->alive && browserAttempt_ == attempt; };
    for (int poll = 0; poll < kMaxPolls && current(); ++poll) {
        last = performRequest("POST", url, body, {});
        // Any failed answer ends the loop at once, as does status "ok"; a successful answer with
        // another status keeps polling. If the attempt was cancelled before the first poll, an
        // empty response is returned.
        if (!last.succeeded() || last.json.getProperty("status", {}).toString() == "ok") break;
        // Short naps, so a cancel stops the polling at once.
        for (int waited = 0; waited < kPollPauseMs && current(); waited += 100) juce::Thread::sleep(100);
    }
    return last;
}

void AccountManager::cancelBrowserSignIn() {
    ++browserAttempt_;
}

void AccountManager::signOut() {
    // The access token is read before clearSession empties it. The logout runs with a 5000 ms
    // timeout and no completion, and the local session ends at once whatever the service answers.
    const juce::String access = accessToken();
    if (access.isNotEmpty()) {
        const juce::String url = baseUrl() + "/api/v1/auth/logout";
        runAsync([url, access] { return performRequest("POST", url, jsonObject({}), access, kSignOutTimeoutMs); },
                 {});
    }
    // Only sign-out clears the address; a session ended by a refused renewal keeps email_.
    email_.clear();
    clearSession("Abgemeldet.");
}

void AccountManager::clearSession(const juce::String& message) {
    {
        const std::lock_guard lock(tokenLock_);
        accessToken_.clear();
        refreshToken_.clear();
    }
    user_ = juce::var();
    // An empty message falls back to the default status text.
    statusText_ = message.isEmpty() ? juce::String("Nicht angemeldet.") : message;
    // With the refresh token now empty, this deletes the token file.
    saveTokenFile();
    notifyListeners();
}

void AccountManager::resendVerification(Completion completion) {
    runAuthorizedAsync("POST", "/api/v1/auth/resend-verification", {},
                       [this, completion = std::move(completion)](const HttpResponse& response) {
                           if (completion) completion(response);
                           notifyListeners();
                       });
}

void AccountManager::setCloudSync(bool on, Completion completion) {
    runAuthorizedAsync("PATCH", "/api/v1/me", jsonObject({{"cloud_sync", on}}),
                       [this, completion = std::move(completion)](const HttpResponse& response) {
                           // The PATCH answer replaces the whole profile, but unlike takeProfile
                           // this leaves email_ as it was.
                           if (response.succeeded()) user_ = response.json;
                           if (completion) completion(response);
                           notifyListeners();
                       });
}

void AccountManager::fetchProfile(Completion completion) {
    // Stamped when the request starts, not when it answers, so a failed fetch still waits six
    // hours before the timer tries again.
    lastProfileFetchMs_ = juce::Time::currentTimeMillis();
    runAuthorizedAsync("GET", "/api/v1/me", {}, [this, completion = std::move(completion)](const HttpResponse& response) {
        if (response.succeeded()) takeProfile(response.json);
        if (completion) completion(response);
        notifyListeners();
    });
}

void AccountManager::sendFeedback(const juce::String& kind, const juce::String& message, int rating,
                                  Completion completion) {
    // The rating is clamped, so 7 is sent as 5 and -1 as 0.
    const juce::var body = jsonObject({{"kind", kind},
                                       {"message", message.trim()},
                                       {"rating", juce::jlimit(0, 5, rating)},
                                       {"app_version", juce::String(kApplicationVersion)},
                                       {"os_info", juce::SystemStats::getOperatingSystemName()}});
    runAuthorizedAsync("POST", "/api/v1/feedback", body,
                       [this, completion = std::move(completion)](const HttpResponse& response) {
                           if (completion) completion(response);
                           notifyListeners();
                       });
}

void AccountManager::openWebsite(const juce::String& path) const {
    // In English the path is escaped and passed to the language switch, so "/help" becomes
    // "/sprache/en?next=%2Fhelp".
    const juce::String target = isEnglish() ? "/sprache/en?next=" + juce::URL::addEscapeChars(path, true) : path;
    openWebPage(baseUrl() + target);
}

void AccountManager::timerCallback() {
    // No refresh while signed out or while any request is still outstanding.
    if (!isSignedIn() || pending_ > 0) return;
    if (juce::Time::currentTimeMillis() - lastProfileFetchMs_ > kProfileRefreshMs) fetchProfile();
}

}  // namespace vmp
