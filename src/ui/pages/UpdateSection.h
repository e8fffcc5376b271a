#pragma once

#include <memory>

#include "account/UpdateManager.h"
#include "ui/pages/AccountPageSection.h"

namespace vmp::ui {

// The installed version, the update manager's state and its three steps:
// check, download, install after a confirmation. Message thread only.
class UpdateSection : public AccountPageSection {
  public:
    explicit UpdateSection(UpdateManager& updates);

    void update() override;
    int layOut(int width) override;
    // Message thread, every frame: only copies the download's progress.
    void refresh();

    juce::TextEditor& notes() { return notes_; }
    juce::ProgressBar& progressBar() { return progressBar_; }

  private:
    void askInstall();
    Tone statusTone() const;

    UpdateManager& updates_;
    std::unique_ptr<juce::Label> version_;
    juce::TextButton check_, download_, install_;
    double progress_ = 0.0;
    juce::ProgressBar progressBar_{progress_};
    juce::TextEditor notes_;
};

}  // namespace vmp::ui
