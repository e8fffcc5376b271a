#pragma once

#include "account/AccountManager.h"
#include "account/CloudSync.h"
#include "ui/pages/AccountPageSection.h"

namespace vmp::ui {

// The account's cloud backup switch and a sync on demand. Message thread only.
class CloudSection : public AccountPageSection {
  public:
    CloudSection(AccountManager& account, CloudSync& cloudSync);

    void update() override;
    int layOut(int width) override;

  private:
    void switchClicked();
    void switched(bool on, const HttpResponse& response);
    void syncNow();
    void showSyncText(const juce::String& text, bool afterUpdate);

    AccountManager& account_;
    CloudSync& cloudSync_;
    juce::ToggleButton switch_;
    juce::TextButton sync_;
};

}  // namespace vmp::ui
