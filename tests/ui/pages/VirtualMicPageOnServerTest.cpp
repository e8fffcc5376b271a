// The virtual microphone page on a real (throw-away) PulseAudio server: the
// cable list, connecting, and the system's default microphone.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/AudioEndpoints.h"
#include "platform/VirtualCableNames.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/PulseAudioServer.h"
#include "tests/ui/main/UiTestSupport.h"
#include "ui/pages/VirtualMicPage.h"

namespace vmp::ui {
namespace {

// Description given to the cable_b sink; the first test expects it to be the only entry in the
// cable list, so the speakers sink is not offered as a cable.
const juce::String kCableB = "CABLE-B Input (VB-Audio Cable B)";

class VirtualMicPageOnServer : public test::StateWithInterface {
  protected:
    // The server is started once for the whole suite and shared by all its tests; each test's
    // TearDown removes the modules it loaded, so tests do not see each other's devices.
    static void SetUpTestSuite() {
        server_ = new vmp::test::PulseAudioServer();
        // Two sinks, given as name and description, and one source named desk_mic with the
        // description "Desk Mic"; started_ is kept so that a failed start fails every test in
        // SetUp.
        started_ = server_->start({{"speakers", "Lautsprecher (Realtek)"}, {"cable_b", kCableB}},
                                  {{"desk_mic", "Desk Mic", 1}});
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }

    void SetUp() override {
        ASSERT_TRUE(started_);
        // The second test switches the default source away, and its restore check expects "Desk
        // Mic", so each test starts again from desk_mic.
        ASSERT_TRUE(server_->pactl({"set-default-source", "desk_mic"}));
        // The base SetUp runs first because the page is built from *state_.
        StateWithInterface::SetUp();
        page_ = std::make_unique<VirtualMicPage>(*state_);
        // Warnings are collected instead of shown, so tests can assert that an operation raised
        // none.
        page_->onWarning = [this](const juce::String& title, const juce::String& message) {
            warnings_.emplace_back(title, message);
        };
    }
    void TearDown() override {
        // The page refers to the state, so it is destroyed before the base TearDown releases it.
        page_.reset();
        StateWithInterface::TearDown();
        // This removes the program's own cable that connecting may have created, and any modules
        // loaded while the test ran.
        server_->unloadModulesMentioning(kVirtualCableSink);
        server_->unloadRuntimeModules();
    }

    // The combo box's item texts in their order, for comparing with an expected list.
    juce::StringArray cableItems() const {
        juce::StringArray items;
        for (int i = 0; i < page_->cableBox().getNumItems(); ++i) items.add(page_->cableBox().getItemText(i));
        return items;
    }

    static vmp::test::PulseAudioServer* server_;
    static bool started_;
    std::unique_ptr<VirtualMicPage> page_;
    std::vector<std::pair<juce::String, juce::String>> warnings_;
};

vmp::test::PulseAudioServer* VirtualMicPageOnServer::server_ = nullptr;
bool VirtualMicPageOnServer::started_ = false;

TEST_F(VirtualMicPageOnServer, ConnectingPicksTheCableAndShowsItActive) {
    EXPECT_EQ(cableItems(), juce::StringArray{kCableB});
    state_->setCableRouting(false);
    click(page_->connectButton());
    EXPECT_TRUE(warnings_.empty());
    EXPECT_EQ(state_->cableDevice(), kCableB);
    EXPECT_EQ(page_->cableBox().getText(), kCableB);
    EXPECT_TRUE(page_->sendingSwitch().getToggleState());
    // The output tile reaches "Aktiv" only after the audio side has opened the cable, so the
    // message loop is pumped and the page refreshed until it shows that value.
    vmp::test::runMessageLoopUntil([&] {
        page_->refresh();
        return page_->outputTile().value() == "Aktiv";
    });
    EXPECT_EQ(page_->outputTile().value(), "Aktiv");
    EXPECT_EQ(page_->installedTile().value(), "Ja");
}

TEST_F(VirtualMicPageOnServer, TheCableBecomesTheDefaultMicrophoneAndTheOldOneComesBack) {
    ASSERT_TRUE(server_->unloadSink("cable_b"));  // only the program's own cable will be there
    click(page_->connectButton());
    ASSERT_TRUE(warnings_.empty());
    // With cable_b gone, connecting creates the program's own cable, and the list then holds only
    // its description.
    EXPECT_EQ(cableItems(), juce::StringArray{kVirtualCableSinkDescription});
    const auto endpoints = createAudioEndpoints();
    // The id of the real default microphone, taken before the switch, so the restore can be
    // compared against it.
    const auto realMic = endpoints->getDefaultMicId();

    // Setting the default makes the virtual source the system microphone and enables restore;
    // restoring brings back realMic and disables restore again.
    click(page_->setDefaultButton());
    EXPECT_TRUE(warnings_.empty());
    EXPECT_EQ(endpoints->getDefaultMicName(), kVirtualMicSourceDescription);
    EXPECT_EQ(page_->defaultMicLabel().getText(),
              juce::String("Systemstandard: ") + kVirtualMicSourceDescription);
    EXPECT_TRUE(page_->restoreButton().isEnabled());

    click(page_->restoreButton());
    EXPECT_TRUE(warnings_.empty());
    EXPECT_EQ(endpoints->getDefaultMicId(), realMic);
    EXPECT_EQ(page_->defaultMicLabel().getText(), "Systemstandard: Desk Mic");
    EXPECT_FALSE(page_->restoreButton().isEnabled());
}

}  // namespace
}  // namespace vmp::ui
