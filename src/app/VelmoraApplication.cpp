#include "app/VelmoraApplication.h"

#include <atomic>
#include <csignal>

#include "engine/AudioEngine.h"
#include "platform/AppFolders.h"
#include "platform/Autostart.h"
#include "platform/SingleInstance.h"
#include "state/AppState.h"

namespace vmp {
namespace {

constexpr int kSignalPollMs = 100;
std::atomic<bool> quitSignalled{false};

extern "C" void onQuitSignal(int) {
    quitSignalled = true;
}

template <typename Hook, typename... Args>
void run(const Hook& hook, Args&&... args) {
    if (hook) hook(std::forward<Args>(args)...);
}

}  // namespace

VelmoraApplication::VelmoraApplication() = default;
VelmoraApplication::~VelmoraApplication() = default;

VelmoraApplication::InterfaceHooks& VelmoraApplication::hooks() {
    static InterfaceHooks installed;
    return installed;
}

void VelmoraApplication::initialise(const juce::String& commandLine) {
    singleInstance_ = createSingleInstance(kName);
    singleInstance_->onAnotherInstance = [this](const juce::String& other) { anotherInstanceStarted(other); };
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
    state_ = std::make_unique<AppState>(*engine_, appDataFolder());
    state_->applySettingsToEngine();
    run(hooks().applyTheme);
    run(hooks().setLanguage, state_->settings().getValue("language"));
    if (options.screenshotFolder.isNotEmpty()) {
        runScreenshotMode(options);
        return;
    }
    run(hooks().createTrayIcon);
    applyAutostartDefault();
    if (!options.minimized) run(hooks().showMainWindow);
    if (options.updated || options.updateFailed) run(hooks().showUpdateResult, options);
}

void VelmoraApplication::startLogging() {
    logger_ = std::make_unique<juce::FileLogger>(appDataFolder().getChildFile("velmora.log"),
                                                 kName + " " + kVersion, kLogKeepBytes);
    juce::Logger::setCurrentLogger(logger_.get());
}

// Autostart is switched on once, at the very first start; a user who turns it
// off keeps it off.
void VelmoraApplication::applyAutostartDefault() {
    if (state_->settings().getBoolValue("autostartDefaultApplied", false)) return;
    state_->settings().setValue("autostartDefaultApplied", true);
    setAutostart(true);
}

void VelmoraApplication::runScreenshotMode(const StartOptions& options) {
    state_->setTheme(options.darkTheme ? "dark" : "light");
    run(hooks().setLanguage, options.english ? "en" : "de");
    run(hooks().applyTheme);
    run(hooks().exportScreenshots,
        juce::File::getCurrentWorkingDirectory().getChildFile(options.screenshotFolder));
    juce::MessageManager::callAsync([] { quit(); });
}

void VelmoraApplication::shutdown() {
    stopTimer();
    if (state_ == nullptr) return;  // a second copy that only handed its command line over
    juce::Logger::writeToLog("Beenden");
    run(hooks().destroyInterface);
    state_.reset();
    engine_.reset();
    juce::Logger::setCurrentLogger(nullptr);
    singleInstance_.reset();
}

void VelmoraApplication::anotherInstanceStarted(const juce::String&) {
    run(hooks().showMainWindow);
}

void VelmoraApplication::timerCallback() {
    if (quitSignalled.exchange(false)) systemRequestedQuit();
}

}  // namespace vmp
