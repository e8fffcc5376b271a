/*
 * Stacks the four online cards on one page and keeps them current: account and update manager
 * callbacks and each card's onPageUpdate all run update, which refreshes every card and lays the
 * page out again. The listeners are removed in the destructor in reverse order of adding.
 */
#include "ui/pages/AccountPage.h"

namespace vmp::ui {
namespace {

constexpr int kMargin = 20;
constexpr int kSectionGap = 16;

}  // namespace

AccountPage::AccountPage(AppState& state, OnlineServices online)
    : Page(state),
      online_(online),
      account_(online.account),
      feedback_(online.account),
      cloud_(online.account, online.cloudSync),
      updates_(online.updates),
      sections_{&account_, &feedback_, &cloud_, &updates_} {
    for (auto* section : sections_) {
        section->onPageUpdate = [this] { update(); };
        content().addAndMakeVisible(*section);
    }
    online_.account.addListener(this);
    online_.updates.addListener(this);
    update();
}

AccountPage::~AccountPage() {
    online_.updates.removeListener(this);
    online_.account.removeListener(this);
}

void AccountPage::update() {
    for (auto* section : sections_) section->update();
    resized();
}

// The periodic refresh reaches only the update card; the others change through update.
void AccountPage::refresh() {
    updates_.refresh();
}

// Each card reports its height for the width and is placed top-down, 16 px apart inside 20 px
// margins: width 1083 and heights 200, 150, 180, 120 give 1043-wide cards and a content height of
// 738.
int AccountPage::contentHeightFor(int width) {
    const int sectionWidth = width - 2 * kMargin;
    int y = kMargin;
    for (auto* section : sections_) {
        const int height = section->layOut(sectionWidth);
        section->setBounds(kMargin, y, sectionWidth, height);
        y += height + kSectionGap;
    }
    return y - kSectionGap + kMargin;
}

}  // namespace vmp::ui
