#pragma once

namespace vmp {
class AccountManager;
class CloudSync;
class UpdateManager;
}  // namespace vmp

namespace vmp::ui {

// The online objects the application owns for the whole run: the account
// page works with all three, the header follows the update manager.
struct OnlineServices {
    AccountManager& account;
    CloudSync& cloudSync;
    UpdateManager& updates;
};

}  // namespace vmp::ui
