/*
 * Builds the program's main window. It restores the saved size and position from settings and
 * saves them again on close and on destruction. The close button either quits or hides the window,
 * depending on the closeToTray setting and on whether a tray icon can bring the window back. The
 * first hide shows a one-time hint.
 */
#include "app/MainWindow.h"

#include "app/VelmoraApplication.h"
#include "ui/look/Palette.h"
#include "ui/main/Logo.h"

namespace vmp {
namespace {

// Linux desktops have panels, not a task bar.
#if JUCE_WINDOWS
const char* const kTrayHint =
    "Deine Stimme wird im Hintergrund weiter verarbeitet. Über das Symbol im Infobereich der Taskleiste "
    "öffnest "
    "du das Fenster wieder oder beendest das Programm.";
#else
const char* const kTrayHint =
    "Deine Stimme wird im Hintergrund weiter verarbeitet. Über das Symbol im Infobereich öffnest du das "
    "Fenster "
    "wieder oder beendest das Programm.";
#endif

}  // namespace

MainWindow::MainWindow(AppState& state, ui::OnlineServices online, std::function<void()> onHidden,
                       std::function<bool()> trayAvailable)
    : juce::DocumentWindow(VelmoraApplication::kName, ui::palette().background,
                           juce::DocumentWindow::allButtons),
      state_(state),
      content_(new ui::MainComponent(state, online)),
      onHidden_(std::move(onHidden)),
      trayAvailable_(std::move(trayAvailable)) {
    setUsingNativeTitleBar(true);
    setIcon(ui::makeLogoImage());
    // The window takes ownership of the content and deletes it. content_ stays a raw pointer for
    // mainComponent(), and the window is sized to the content.
    setContentOwned(content_, true);
    setResizable(true, true);
    setResizeLimits(kMinWidth, kMinHeight, kMaxWidth, kMaxHeight);
    // If the saved text is empty or cannot be read, the window is centred at the size it got from
    // its content.
    if (!restoreWindowStateFromString(state_.settings().getValue("windowState")))
        centreWithSize(getWidth(), getHeight());
}

MainWindow::~MainWindow() {
    // Saving here also covers quits that never pass through the close button.
    storeWindowState();
}

void MainWindow::storeWindowState() {
    state_.settings().setValue("windowState", getWindowStateAsString());
}

void MainWindow::closeButtonPressed() {
    // The state is stored first, because either branch below may end the program.
    storeWindowState();
    // The setting defaults to true, so closing hides the window unless the user turned this off.
    if (!state_.settings().getBoolValue("closeToTray", true)) {
        juce::JUCEApplicationBase::getInstance()->systemRequestedQuit();
        return;
    }
    // Hidden without an icon to bring it back, the program could only be killed.
    if (!trayAvailable_()) {
        juce::Logger::writeToLog(juce::String::fromUTF8(
            "Kein Symbol im Infobereich verfügbar – Schließen des Fensters beendet das Programm."));
        juce::JUCEApplicationBase::getInstance()->systemRequestedQuit();
        return;
    }
    setVisible(false);
    onHidden_();
    showTrayHintOnce();
}

void MainWindow::showTrayHintOnce() {
    auto& settings = state_.settings();
    // The flag is set before the box appears, so the hint shows only once even if it is never
    // dismissed.
    if (settings.getBoolValue("trayHintShown", false)) return;
    settings.setValue("trayHintShown", true);
    juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::InfoIcon,
                                           juce::String::fromUTF8("Velmora Pro läuft weiter"),
                                           juce::String::fromUTF8(kTrayHint));
}

}  // namespace vmp
