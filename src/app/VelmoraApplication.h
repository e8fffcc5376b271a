#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>

#include "app/StartOptions.h"

namespace vmp {

class AppState;
class AudioEngine;
class SingleInstance;

// The program's application object: it owns every long-lived object, starts
// them in a fixed order, and takes them down in the reverse order. Without a
// display it runs headless: the voice flows into the cable, settings and log
// are written, and a quit request (also SIGTERM or SIGINT) ends it cleanly.
// Everything here runs on the message thread.
class VelmoraApplication : public juce::JUCEApplicationBase, private juce::Timer {
  public:
    static inline const juce::String kName = "Velmora Pro";
    static inline const juce::String kVersion = "1.1.0";
    static constexpr juce::int64 kLogKeepBytes = 512 * 1024;

    // The steps that windows, tray icon, themes and screenshots fill in;
    // empty ones are skipped.
    struct InterfaceHooks {
        std::function<void()> applyTheme;
        std::function<void(const juce::String& language)> setLanguage;
        std::function<void()> showMainWindow;
        std::function<void()> createTrayIcon;
        std::function<void()> destroyInterface;
        std::function<void(const juce::File& folder)> exportScreenshots;
        std::function<void(const StartOptions&)> showUpdateResult;
    };

    VelmoraApplication();
    ~VelmoraApplication() override;

    static InterfaceHooks& hooks();
    AppState* state() { return state_.get(); }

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

  private:
    void timerCallback() override;
    void startLogging();
    void applyAutostartDefault();
    void runScreenshotMode(const StartOptions& options);

    std::unique_ptr<SingleInstance> singleInstance_;
    std::unique_ptr<juce::FileLogger> logger_;
    std::unique_ptr<AudioEngine> engine_;
    std::unique_ptr<AppState> state_;
};

}  // namespace vmp
