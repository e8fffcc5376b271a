#pragma once

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <memory>

#include "ScopedEnvironmentVariable.h"
#include "Subprocess.h"

namespace vmp::test {

// A D-Bus session bus of the test's own: a daemon with its own configuration
// and no service activation, so nothing of the machine's starts on it. From
// start() until destruction, DBUS_SESSION_BUS_ADDRESS names it. Test thread.
class PrivateSessionBus {
  public:
    PrivateSessionBus() = default;
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    ::testing::AssertionResult start();
    // The daemon ends and its clients lose it; the environment still names it,
    // as after a crash of the bus.
    void stopDaemon();

    const juce::String& address() const { return address_; }
    // Holds the socket "bus", as the user's runtime folder does on systemd desktops.
    const juce::File& getFolder() const { return folder_; }

  private:
    bool answers() const;

    juce::File folder_;
    juce::String address_;
    Subprocess daemon_;
    std::unique_ptr<ScopedEnvironmentVariable> environment_;
};

}  // namespace vmp::test
