/*
 * Maps a page-table index to a newly created page. The case numbers must match the order of
 * kPages, because MainComponent shows the page made for index i under the title kPages[i]. Every
 * page gets the application state; only the account page also receives the online services.
 */
#include "ui/main/PageFactory.h"

#include "ui/main/PageTable.h"
#include "ui/pages/AccountPage.h"
#include "ui/pages/CalibrationPage.h"
#include "ui/pages/DashboardPage.h"
#include "ui/pages/DevicesPage.h"
#include "ui/pages/DynamicsPage.h"
#include "ui/pages/EnhancePage.h"
#include "ui/pages/EqPage.h"
#include "ui/pages/PresetsPage.h"
#include "ui/pages/RecordingPage.h"
#include "ui/pages/SettingsPage.h"
#include "ui/pages/SignalChainPage.h"
#include "ui/pages/VirtualMicPage.h"

namespace vmp::ui {

std::unique_ptr<Page> createPage(int index, AppState& state, OnlineServices online) {
    switch (index) {
        case 0:
            return std::make_unique<DashboardPage>(state);
        case 1:
            return std::make_unique<DevicesPage>(state);
        case 2:
            return std::make_unique<CalibrationPage>(state);
        case 3:
            return std::make_unique<EqPage>(state);
        case 4:
            return std::make_unique<DynamicsPage>(state);
        case 5:
            return std::make_unique<EnhancePage>(state);
        case 6:
            return std::make_unique<RecordingPage>(state);
        case 7:
            return std::make_unique<PresetsPage>(state);
        case 8:
            return std::make_unique<VirtualMicPage>(state);
        case 9:
            return std::make_unique<SignalChainPage>(state);
        case 10:
            return std::make_unique<SettingsPage>(state);
        default:
            break;
    }
    // Index 11, and any index outside 0 to 10, yields the account page, so this never returns
    // null.
    return std::make_unique<AccountPage>(state, online);
}

}  // namespace vmp::ui
