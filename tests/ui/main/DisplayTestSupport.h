#pragma once

#include <memory>
#include <vector>

#include "tests/support/XvfbDisplay.h"
#include "tests/ui/main/UiTestSupport.h"
#include "ui/FileRequest.h"

namespace vmp::ui::test {

// StateWithInterface on a display server of the suite's own, for message
// boxes, dialogs and the clipboard; the file dialog can be answered by the
// test. Linux only.
class StateOnDisplay : public StateWithInterface {
  protected:
    static void SetUpTestSuite() { display_ = new vmp::test::XvfbDisplay(); }
    static void TearDownTestSuite() {
        delete display_;
        display_ = nullptr;
    }

    void SetUp() override {
        ASSERT_TRUE(display_->isRunning()) << "Xvfb did not start";
        StateWithInterface::SetUp();
    }

    // Call before the page under test goes.
    void closeAlerts() {
        for (auto* alert : desktopWindows<juce::AlertWindow>()) alert->exitModalState(0);
        runMessageLoop();
    }

    void TearDown() override {
        setFileRequestHandler({});
        StateWithInterface::TearDown();
    }

    static void runMessageLoop() { juce::MessageManager::getInstance()->runDispatchLoopUntil(100); }

    // The file dialog answers with this file (juce::File() cancels) and notes the requests.
    void answerFileRequests(const juce::File& answer) {
        setFileRequestHandler([this, answer](const FileRequest& request, FileAnswer reply) {
            requests_.push_back(request);
            reply(answer);
        });
    }

    std::vector<FileRequest> requests_;

  private:
    static inline vmp::test::XvfbDisplay* display_ = nullptr;
};

// A page of this type shown on that display, as the main window would show it.
template <typename PageType>
class PageOnDisplay : public StateOnDisplay {
  protected:
    void SetUp() override {
        StateOnDisplay::SetUp();
        page_ = std::make_unique<PageType>(*state_);
        page_->setBounds(0, 0, 1083, 803);
        page_->addToDesktop(0);
        page_->setVisible(true);
    }

    void TearDown() override {
        closeAlerts();
        page_.reset();
        StateOnDisplay::TearDown();
    }

    std::unique_ptr<PageType> page_;
};

}  // namespace vmp::ui::test
