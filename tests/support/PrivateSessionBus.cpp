/*
 * Starts a dbus-daemon in a fresh temporary folder, using a generated configuration. The
 * configuration listens on <folder>/bus, accepts EXTERNAL authentication and lets any client own
 * any name and eavesdrop. start() waits until the socket accepts connections and only then points
 * DBUS_SESSION_BUS_ADDRESS at it. Destruction undoes the steps in reverse.
 */
#include "PrivateSessionBus.h"

#include "TemporaryPath.h"
#include "UnixSocket.h"

namespace vmp::test {
namespace {

constexpr int kStartTimeoutMs = 5000;

juce::String configuration(const juce::File& socket) {
    return R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=)" +
           socket.getFullPathName() + R"(</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";
}

}  // namespace

PrivateSessionBus::~PrivateSessionBus() {
    // The environment is restored before the daemon stops, and then the folder with its socket,
    // config and log is removed. The empty-File check skips deletion when start() never ran.
    environment_.reset();
    stopDaemon();
    if (folder_ != juce::File()) folder_.deleteRecursively();
}

::testing::AssertionResult PrivateSessionBus::start() {
    folder_ = uniqueTemporaryPath("velmora-bus");
    const auto socket = folder_.getChildFile("bus");
    const auto config = folder_.getChildFile("bus.conf");
    if (!folder_.createDirectory() || !config.replaceWithText(configuration(socket)))
        return ::testing::AssertionFailure() << "cannot write " << config.getFullPathName();
    // The address is set before the daemon starts, so address() holds it even when a later step
    // fails.
    address_ = "unix:path=" + socket.getFullPathName();
    if (!daemon_.start({"dbus-daemon", "--nofork", "--config-file=" + config.getFullPathName()},
                       folder_.getChildFile("daemon.log")))
        return ::testing::AssertionFailure() << "dbus-daemon did not start";
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(kStartTimeoutMs);
    // Polls every 5 ms. A daemon that has exited, or that is still silent after kStartTimeoutMs,
    // fails with its log attached.
    while (!answers()) {
        if (!daemon_.isRunning() || juce::Time::getMillisecondCounter() > deadline)
            return ::testing::AssertionFailure() << "dbus-daemon does not listen: "
                                                 << folder_.getChildFile("daemon.log").loadFileAsString();
        juce::Thread::sleep(5);
    }
    // The variable is set only once the bus answers, so no client is ever pointed at an address
    // nothing listens on.
    environment_ =
        std::make_unique<ScopedEnvironmentVariable>("DBUS_SESSION_BUS_ADDRESS", address_.toRawUTF8());
    return ::testing::AssertionSuccess();
}

void PrivateSessionBus::stopDaemon() {
    daemon_.terminate();
}

bool PrivateSessionBus::answers() const {
    return listensOnUnixSocket(folder_.getChildFile("bus"));
}

}  // namespace vmp::test
