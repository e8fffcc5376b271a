/*
 * Keeps at most one main window alive. showMainWindow builds it on demand and hands it a callback
 * that, once the window is hidden, posts a deletion to the message queue. rebuildInterface
 * reapplies the theme and replaces a visible window with a fresh one on the same page. The
 * destructor clears the shared alive flag, so a deletion posted earlier that runs after the host
 * is gone does nothing.
 */
#include "app/WindowHost.h"

namespace vmp {

WindowHost::WindowHost(AppState& state, ui::OnlineServices online, std::function<void()> applyTheme,
                       std::function<bool()> trayAvailable)
    : state_(state), online_(online), applyTheme_(std::move(applyTheme)), trayAvailable_(std::move(trayAvailable)) {}

WindowHost::~WindowHost() {
    *alive_ = false;
}

void WindowHost::showMainWindow() {
    if (window_ == nullptr) {
        // The lambda holds only a weak pointer, so after destruction lock() yields null or the
        // flag reads false, and the posted call never touches this.
        auto onHidden = [this, alive = std::weak_ptr<bool>(alive_)] {
            juce::MessageManager::callAsync([this, alive] {
                if (auto token = alive.lock(); token && *token) deleteWindowIfHidden();
            });
        };
        window_ = std::make_unique<MainWindow>(state_, online_, onHidden, trayAvailable_);
    }
    window_->setVisible(true);
    if (window_->isMinimised()) window_->setMinimised(false);
    window_->toFront(true);
    // Ctrl+M works at once, before any click inside.
    window_->mainComponent().grabKeyboardFocus();
}

// A hidden window costs memory and refreshes nothing; the next show builds a new one.
void WindowHost::deleteWindowIfHidden() {
    if (window_ != nullptr && !window_->isVisible()) window_.reset();
}

void WindowHost::rebuildInterface() {
    applyTheme_();
    if (window_ == nullptr) return;
    const bool wasVisible = window_->isVisible();
    const int page = window_->mainComponent().currentPage();
    window_.reset();
    // A hidden window is just dropped; the next show builds it with the new theme.
    if (!wasVisible) return;
    showMainWindow();
    window_->mainComponent().showPage(page);
}

}  // namespace vmp
