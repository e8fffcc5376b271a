#pragma once

#include "account/HttpResponse.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace vmp {

// The signed-in account: the access token in memory, the refresh token and
// the e-mail address sealed in "account.dat", the profile as the service last
// sent it. Requests run on a pool of two worker threads; their completions,
// the state changes and the listeners run on the message thread.
class AccountManager : private juce::Timer {
  public:
    class Listener {
      public:
        virtual ~Listener() = default;
        virtual void accountChanged() = 0;
    };
    using Completion = std::function<void(const HttpResponse&)>;
    using Request = std::function<HttpResponse()>;

    static inline const juce::String kTokenFileName = "account.dat";

    // Message thread. settings supplies "serverUrl"; dataFolder holds the token file.
    AccountManager(juce::PropertySet& settings, const juce::File& dataFolder);
    ~AccountManager() override;

    // ---- message thread ----
    void signIn(const juce::String& email, const juce::String& password, const juce::String& oneTimeCode,
                Completion completion);
    void startBrowserSignIn(std::function<void(const juce::String& userCode)> codeShown, Completion completion);
    void cancelBrowserSignIn();
    void signOut();
    void resendVerification(Completion completion);
    void setCloudSync(bool on, Completion completion);
    void fetchProfile(Completion completion = {});
    void clearSession(const juce::String& message);
    // kind: "idea", "bug", "praise" or "other"; rating 0 (none) or 1 … 5.
    void sendFeedback(const juce::String& kind, const juce::String& message, int rating, Completion completion);
    void openWebsite(const juce::String& path) const;

    // Runs request on the pool and completion with its answer here, unless
    // this manager is gone by then.
    void runAsync(Request request, Completion completion);
    int pendingRequests() const { return pending_; }

    const juce::String& email() const { return email_; }
    const juce::var& user() const { return user_; }
    const juce::String& statusText() const { return statusText_; }
    bool cloudSyncOn() const;
    bool betaTester() const;
    // The tokens could not be sealed (no Secret Service): the sign-in lasts
    // only as long as this process.
    bool signInKeptInMemoryOnly() const { return keptInMemoryOnly_; }

    void addListener(Listener* listener) { listeners_.add(listener); }
    void removeListener(Listener* listener) { listeners_.remove(listener); }

    // ---- any thread ----
    bool isSignedIn() const;
    juce::String baseUrl() const;
    const juce::String& deviceName() const { return deviceName_; }
    juce::String accessToken() const;
    juce::String refreshToken() const;

    // Worker threads only (blocks): a request with the access token that
    // renews the tokens once when the service answers 401.
    HttpResponse authorizedRequest(const juce::String& method, const juce::String& path,
                                   const juce::var& body = {});

  private:
    struct Liveness;

    void timerCallback() override;
    void loadTokenFile();
    void saveTokenFile();
    // Any thread, under the token lock.
    void storeTokens(const juce::var& json);
    void takeTokens(const juce::var& json);
    void takeProfile(const juce::var& profile);
    HttpResponse renewTokens(const juce::String& refreshToken);
    void storeRenewedTokens(const juce::var& json);
    HttpResponse pollBrowserSignIn(const juce::String& pollToken, int attempt) const;
    void runAuthorizedAsync(const juce::String& method, const juce::String& path, const juce::var& body,
                            Completion completion);
    void notifyListeners();

    juce::PropertySet& settings_;
    juce::File tokenFile_;
    juce::String deviceName_;
    mutable std::mutex tokenLock_;
    juce::String accessToken_;
    juce::String refreshToken_;
    juce::String email_;
    juce::var user_;
    juce::String statusText_ = "Nicht angemeldet.";
    bool keptInMemoryOnly_ = false;
    std::atomic<int> browserAttempt_{0};
    std::atomic<int> pending_{0};
    juce::int64 lastProfileFetchMs_ = 0;
    std::shared_ptr<Liveness> alive_;
    juce::ThreadPool pool_{2};
    juce::ListenerList<Listener> listeners_;
};

}  // namespace vmp
