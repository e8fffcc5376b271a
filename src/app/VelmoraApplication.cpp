/*
 * Runs the program's life cycle. initialise lets only one copy run, and a second copy hands its
 * command line over and quits. It installs signal handlers whose flag a timer polls, then creates
 * the engine, state, account, cloud sync and updates in order of dependency. After that it either
 * exports screenshots and quits, or, when a display exists, opens the tray icon and windows.
 * shutdown removes these in reverse order of dependency.
 */
#include "app/VelmoraApplication.h"

#include <atomic>
#include <csignal>

#include "account/AccountManager.h"
#include "account/CloudSync.h"
#include "account/UpdateManager.h"
#include "app/TrayIcon.h"
#include "app/WindowHost.h"
#include "engine/AudioEngine.h"
#include "i18n/Translation.h"
#include "platform/AppFolders.h"
#include "platform/Autostart.h"
#include "platform/DesktopAppearance.h"
#include "platform/SingleInstance.h"
#include "state/AppState.h"
#include "ui/look/Theme.h"
#include "ui/main/RebuildHook.h"
#include "ui/main/ScreenshotExport.h"
#include "ui/pages/CalibrationPage.h"

namespace vmp {
namespace {

constexpr int kSignalPollMs = 100;
// The signal handler only sets this flag. timerCallback turns it into a quit request on the
// message thread within about 100 ms.
std::atomic<bool> quitSignalled{false};

extern "C" void onQuitSignal(int) {
    quitSignalled = true;
}

// Windows need a display; without one the program runs in the background only.
bool displayAvailable() {
#if JUCE_LINUX
    // The framework would otherwise try a display of its own choosing.
    if (juce::SystemStats::getEnvironmentVariable("DISPLAY", {}).isEmpty()) return false;
#endif
    // Without any screen, there is no primary display.
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

// An analysis still running on its own thread must not outlive the libraries
// it uses; it takes a few seconds at most.
void waitForCalibrationAnalyses() {
    constexpr int kMaxWaitMs = 10000;
    // Polls every 20 ms and gives up after 10 s, at most 500 polls.
    for (int waited = 0; ui::CalibrationPage::runningAnalyses() > 0 && waited < kMaxWaitMs; waited += 20)
        juce::Thread::sleep(20);
}

}  // namespace

VelmoraApplication::VelmoraApplication() = default;
VelmoraApplication::~VelmoraApplication() = default;

void VelmoraApplication::initialise(const juce::String& commandLine) {
    singleInstance_ = createSingleInstance(kName);
    // The handler is set before claim, so a copy that wins the claim can already receive later
    // copies.
    singleInstance_->onAnotherInstance = [this](const juce::String& other) { anotherInstanceStarted(other); };
    // The losing copy quits with state_ still null, which shutdown detects.
    if (!singleInstance_->claim(commandLine)) {
        quit();
        return;
    }
    std::signal(SIGTERM, onQuitSignal);
    std::signal(SIGINT, onQuitSignal);
    startTimer(kSignalPollMs);

    const StartOptions options = parseStartOptions(commandLine);
    startLogging();
    juce::Logger::writeToLog("Start: " + juce::SystemStats::getOperatingSystemName());
    engine_ = std::make_unique<AudioEngine>();
    // The engine must exist first, because AppState holds a reference to it.
    state_ = std::make_unique<AppState>(*engine_, appDataFolder());
    state_->applySettingsToEngine();
    applyTheme();
    const auto language = state_->settings().getValue("language");
    // A stored language wins; otherwise the system's language is used.
    setLanguage(language.isNotEmpty() ? language : systemDefaultLanguage());
    juce::LookAndFeel::setDefaultLookAndFeel(&lookAndFeel_);
    // Without windows (screenshot mode or no display), only the theme is applied again.
    ui::setRebuildInterfaceHook([this] {
        if (windows_ != nullptr)
            windows_->rebuildInterface();
        else
            applyTheme();
    });
    // Cloud sync and updates take references to the account, so the account is created first and
    // reset last of the three.
    account_ = std::make_unique<AccountManager>(state_->settings(), appDataFolder());
    cloudSync_ = std::make_unique<CloudSync>(*account_, *state_, appDataFolder());
    updates_ = std::make_unique<UpdateManager>(*account_);
    // Returning here leaves tray_ and windows_ null.
    if (options.screenshotFolder.isNotEmpty()) {
        runScreenshotMode(options);
        return;
    }
    // Without a display, the program runs in the background only, and showMainWindow and
    // showUpdateResult do nothing.
    if (displayAvailable()) {
        tray_ = std::make_unique<TrayIcon>(
            *state_, [this] { showMainWindow(); }, [] { quit(); });
        windows_ = std::make_unique<WindowHost>(
            *state_, online(), [this] { applyTheme(); }, [this] { return tray_->isAvailable(); });
    }
    applyAutostartDefault();
    if (!options.minimized) showMainWindow();
    showUpdateResult(options);
}

void VelmoraApplication::startLogging() {
    // The log is kept in the app data folder, and the file is trimmed to kLogKeepBytes when it is
    // opened.
    logger_ = std::make_unique<juce::FileLogger>(appDataFolder().getChildFile("velmora.log"),
                                                 kName + " " + kVersion, kLogKeepBytes);
    juce::Logger::setCurrentLogger(logger_.get());
}

void VelmoraApplication::applyTheme() {
    ui::applyThemeFromSettings(state_->settings(), lookAndFeel_, [] { return systemPrefersDarkTheme(); });
}

// Autostart is switched on once, at the very first start; a user who turns it
// off keeps it off.
void VelmoraApplication::applyAutostartDefault() {
    if (state_->settings().getBoolValue("autostartDefaultApplied", false)) return;
    // The flag is set before autostart is switched on, so this happens only on the very first
    // start.
    state_->settings().setValue("autostartDefaultApplied", true);
    setAutostart(true);
}

void VelmoraApplication::runScreenshotMode(const StartOptions& options) {
    state_->setTheme(options.darkTheme ? "dark" : "light");
    setLanguage(options.english ? "en" : "de");
    applyTheme();
    ui::exportScreenshots(*state_, online(),
                          juce::File::getCurrentWorkingDirectory().getChildFile(options.screenshotFolder));
    // The quit is posted, so it runs after the current call has finished the export.
    juce::MessageManager::callAsync([] { quit(); });
}

void VelmoraApplication::showUpdateResult(const StartOptions& options) {
    if (windows_ == nullptr) return;
    if (options.updated)
        juce::AlertWindow::showMessageBoxAsync(
            juce::MessageBoxIconType::InfoIcon, kName,
            juce::String::fromUTF8("Update erfolgreich installiert – Version ") + kVersion);
    if (options.updateFailed)
        juce::AlertWindow::showMessageBoxAsync(
            juce::MessageBoxIconType::WarningIcon, kName,
            juce::String::fromUTF8(
                "Das Update konnte nicht installiert werden. Die bisherige Version läuft weiter."));
}

ui::OnlineServices VelmoraApplication::online() {
    return {*account_, *cloudSync_, *updates_};
}

void VelmoraApplication::showMainWindow() {
    if (windows_ != nullptr) windows_->showMainWindow();
}

void VelmoraApplication::shutdown() {
    stopTimer();
    if (state_ == nullptr) return;  // a second copy that only handed its command line over
    juce::Logger::writeToLog("Beenden");
    // The tray and windows hold references to the state, so they go first. The hook captures this
    // and is cleared before the objects it reaches.
    tray_.reset();
    windows_.reset();
    waitForCalibrationAnalyses();
    ui::setRebuildInterfaceHook(nullptr);
    updates_.reset();
    cloudSync_.reset();
    account_.reset();
    // The state goes before the engine it refers to. The default look and the logger are unset
    // before their members are destroyed.
    state_.reset();
    engine_.reset();
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
    juce::Logger::setCurrentLogger(nullptr);
    // Released last, so this copy keeps its claim until everything else is gone.
    singleInstance_.reset();
}

// The other copy's command line is not used; the window is just shown.
void VelmoraApplication::anotherInstanceStarted(const juce::String&) {
    showMainWindow();
}

void VelmoraApplication::timerCallback() {
    // exchange(false) clears the flag, so each signal gives one quit request.
    if (quitSignalled.exchange(false)) systemRequestedQuit();
}

}  // namespace vmp
