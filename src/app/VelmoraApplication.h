#pragma once

#include <juce_events/juce_events.h>

#include <memory>

#include "app/StartOptions.h"
#include "state/ApplicationVersion.h"
#include "ui/OnlineServices.h"
#include "ui/look/StudioLookAndFeel.h"

namespace vmp {

class AccountManager;
class AppState;
class AudioEngine;
class CloudSync;
class SingleInstance;
class TrayIcon;
class UpdateManager;
class WindowHost;

// The program's application object: it owns every long-lived object, starts
// them in a fixed order, and takes them down in the reverse order. Without a
// display it runs headless: the voice flows into the cable, settings and log
// are written, and a quit request (also SIGTERM or SIGINT) ends it cleanly.
// Everything here runs on the message thread.
class VelmoraApplication : public juce::JUCEApplicationBase, private juce::Timer {
  public:
    static inline const juce::String kName = "Velmora Pro";
    static inline const juce::String kVersion = kApplicationVersion;
    static constexpr juce::int64 kLogKeepBytes = 512 * 1024;

    VelmoraApplication();
    ~VelmoraApplication() override;

    const juce::String getApplicationName() override { return kName; }
    const juce::String getApplicationVersion() override { return kVersion; }
    // One copy per user is kept by the platform layer, which also hands a
    // later start's command line over on systems where the framework cannot.
    bool moreThanOneInstanceAllowed() override { return true; }
    void initialise(const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted(const juce::String& commandLine) override;
    void systemRequestedQuit() override { quit(); }
    void suspended() override {}
    void resumed() override {}
    void unhandledException(const std::exception*, const juce::String&, int) override {}

    // Creates the window when there is none and brings it to the front.
    void showMainWindow();

  private:
    void timerCallback() override;
    void startLogging();
    void applyTheme();
    void applyAutostartDefault();
    void runScreenshotMode(const StartOptions& options);
    void showUpdateResult(const StartOptions& options);
    ui::OnlineServices online();

    ui::StudioLookAndFeel lookAndFeel_;
    std::unique_ptr<SingleInstance> singleInstance_;
    std::unique_ptr<juce::FileLogger> logger_;
    std::unique_ptr<AudioEngine> engine_;
    std::unique_ptr<AppState> state_;
    std::unique_ptr<AccountManager> account_;
    std::unique_ptr<CloudSync> cloudSync_;
    std::unique_ptr<UpdateManager> updates_;
    std::unique_ptr<TrayIcon> tray_;
    std::unique_ptr<WindowHost> windows_;
};

}  // namespace vmp
