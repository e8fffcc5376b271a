#pragma once

#include <memory>

#include "account/AccountManager.h"
#include "ui/controls/HintTextEditor.h"
#include "ui/pages/AccountPageSection.h"

namespace vmp::ui {

// What the service calls a kind of feedback, by its position in the kind
// choice; a position outside the four is clamped.
juce::String feedbackKind(int position);

// Feedback with kind, stars and message: sent to the service when signed in,
// otherwise through the website's form; and the website's review page.
// Message thread only.
class FeedbackSection : public AccountPageSection {
  public:
    static constexpr int kMaxMessageLength = 4000;
    static constexpr int kMinMessageLength = 5;

    explicit FeedbackSection(AccountManager& account);

    int layOut(int width) override;

  private:
    void send();
    void sent(const HttpResponse& response);

    AccountManager& account_;
    juce::ComboBox kind_, rating_;
    HintTextEditor message_;
    juce::TextButton send_, review_;
    std::unique_ptr<juce::Label> reviewHint_;
};

}  // namespace vmp::ui
