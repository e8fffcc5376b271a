#pragma once

#include <array>

#include "account/AccountManager.h"
#include "account/UpdateManager.h"
#include "ui/OnlineServices.h"
#include "ui/Page.h"
#include "ui/pages/AccountSection.h"
#include "ui/pages/CloudSection.h"
#include "ui/pages/FeedbackSection.h"
#include "ui/pages/UpdateSection.h"

namespace vmp::ui {

// The one screen of the online functions: account, feedback, cloud backup
// and updates, each a card. Every account or update change, and every action
// of the page, runs the page update (texts, states, visibility, layout).
// Message thread only.
class AccountPage : public Page, private AccountManager::Listener, private UpdateManager::Listener {
  public:
    AccountPage(AppState& state, OnlineServices online);
    ~AccountPage() override;

    // The page update.
    void update();
    void refresh() override;
    int contentHeightFor(int width) override;

    AccountSection& accountSection() { return account_; }
    FeedbackSection& feedbackSection() { return feedback_; }
    CloudSection& cloudSection() { return cloud_; }
    UpdateSection& updateSection() { return updates_; }

  private:
    void accountChanged() override { update(); }
    void updateStateChanged() override { update(); }

    OnlineServices online_;
    AccountSection account_;
    FeedbackSection feedback_;
    CloudSection cloud_;
    UpdateSection updates_;
    std::array<AccountPageSection*, 4> sections_;
};

}  // namespace vmp::ui
