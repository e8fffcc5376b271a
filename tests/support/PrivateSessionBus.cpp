#include "PrivateSessionBus.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "TemporaryPath.h"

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
    address_ = "unix:path=" + socket.getFullPathName();
    if (!daemon_.start({"dbus-daemon", "--nofork", "--config-file=" + config.getFullPathName()},
                       folder_.getChildFile("daemon.log")))
        return ::testing::AssertionFailure() << "dbus-daemon did not start";
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(kStartTimeoutMs);
    while (!answers()) {
        if (!daemon_.isRunning() || juce::Time::getMillisecondCounter() > deadline)
            return ::testing::AssertionFailure() << "dbus-daemon does not listen: "
                                                 << folder_.getChildFile("daemon.log").loadFileAsString();
        juce::Thread::sleep(5);
    }
    environment_ =
        std::make_unique<ScopedEnvironmentVariable>("DBUS_SESSION_BUS_ADDRESS", address_.toRawUTF8());
    return ::testing::AssertionSuccess();
}

void PrivateSessionBus::stopDaemon() {
    daemon_.terminate();
}

// The socket file appears before the daemon listens on it.
bool PrivateSessionBus::answers() const {
    const auto path = folder_.getChildFile("bus").getFullPathName().toStdString();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof(address.sun_path)) return false;
    std::copy(path.begin(), path.end(), address.sun_path);
    const int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool connected =
        probe >= 0 && connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    if (probe >= 0) close(probe);
    return connected;
}

}  // namespace vmp::test
