/*
 * Declares the account card. It keeps the sign-in flow in three flags beside its editors, labelled
 * fields and buttons, and does its work through an AccountManager held by reference.
 */
#pragma once

#include <memory>

#include "account/AccountManager.h"
#include "ui/controls/HintTextEditor.h"
#include "ui/controls/LabeledControl.h"
#include "ui/pages/AccountPageSection.h"

namespace vmp::ui {

// Sign-in with e-mail, password and one-time code or in the browser; once
// signed in, the address, sign-out and the confirmation e-mail. Message thread only.
class AccountSection : public AccountPageSection {
  public:
    explicit AccountSection(AccountManager& account);

    void update() override;
    int layOut(int width) override;

    bool browserPending() const { return browserPending_; }
    bool codeRequired() const { return codeRequired_; }

  private:
    void signIn();
    void signInFinished(const HttpResponse& response);
    void startBrowserSignIn();
    void showBrowserCode(const juce::String& code);
    void browserSignInFinished(const HttpResponse& response);
    void cancelBrowserSignIn();
    void signOut();
    void resendVerification();
    bool emailVerified() const;
    int layOutSignedOut(int width, int y);
    int layOutSignedIn(int y);

    AccountManager& account_;
    // True from the start of a browser sign-in until it finishes or is cancelled.
    bool browserPending_ = false;
    // Set once a sign-in fails with an mfa error code.
    bool codeRequired_ = false;
    // The signed-in state seen by the previous update(), used to detect a sign-out that happened
    // elsewhere.
    bool wasSignedIn_ = false;
    HintTextEditor email_, password_, code_;
    LabeledControl emailField_, passwordField_, codeField_;
    juce::TextButton signIn_, browser_, cancel_, createAccount_, forgotPassword_;
    juce::TextButton signOut_, openAccount_, resend_;
    // Held by pointer because makeFlushHint returns a unique_ptr.
    std::unique_ptr<juce::Label> memoryOnlyHint_;
};

}  // namespace vmp::ui
