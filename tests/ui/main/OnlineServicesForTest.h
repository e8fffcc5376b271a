#pragma once

#include "account/AccountManager.h"
#include "account/CloudSync.h"
#include "account/UpdateManager.h"
#include "state/AppState.h"
#include "ui/OnlineServices.h"

namespace vmp::ui::test {

// The three online objects as the program makes them, on the test's settings
// and folder. Updates land in a folder of their own and, without a key, the
// build is a development build; quitting for an install is only counted.
// Nothing talks to a service until a test signs in or checks.
class OnlineServicesForTest {
  public:
    OnlineServicesForTest(AppState& state, const juce::File& folder, const juce::String& updateKey = {})
        : account(state.settings(), folder),
          cloudSync(account, state, folder),
          updates(account, UpdateSetup{folder.getChildFile("updates"), updateKey,
                                       folder.getChildFile("program/velmora"), [this] { ++quits; }}) {}

    OnlineServices services() { return {account, cloudSync, updates}; }

    int quits = 0;
    AccountManager account;
    CloudSync cloudSync;
    UpdateManager updates;
};

}  // namespace vmp::ui::test
