/*
 * Brings up a private PipeWire stack in a fixed order. It first writes WirePlumber drop-in files
 * that switch off ALSA, V4L2, libcamera and Bluetooth monitoring, and then starts a private
 * session bus. After that it launches pipewire, wireplumber and pipewire-pulse, with the runtime,
 * config, state and data folders pointed inside the given folder. Each step waits on a Unix socket
 * rather than a fixed delay, and failure messages carry the relevant logs. exited() names the
 * first process, in start order, that is no longer running.
 */
#include "PipeWireServer.h"

#include <utility>

#include "UnixSocket.h"

namespace vmp::test {
namespace {

constexpr int kStartTimeoutMs = 5000;

// Hardware would make the machine's sound cards, cameras and Bluetooth
// headsets devices of the test.
const std::pair<const char*, const char*> kNoHardware[] = {
    {"main.lua.d",
     "alsa_monitor.enabled = false\nv4l2_monitor.enabled = false\nlibcamera_monitor.enabled = false\n"},
    {"bluetooth.lua.d", "bluez_monitor.enabled = false\n"}};

}  // namespace

::testing::AssertionResult PipeWireServer::start(const juce::File& folder) {
    const auto config = folder.getChildFile("config");
    for (const auto& [part, settings] : kNoHardware) {
        const auto file =
            config.getChildFile("wireplumber").getChildFile(part).getChildFile("99-no-hardware.lua");
        // createDirectory also makes missing parents, so config/wireplumber/main.lua.d is created
        // in one call.
        if (!file.getParentDirectory().createDirectory() || !file.replaceWithText(settings))
            return ::testing::AssertionFailure() << "cannot write " << file.getFullPathName();
    }
    if (auto started = bus_.start(); !started) return started;

    // The machine's own PipeWire, if any, must be neither found nor configured from.
    const juce::StringArray environment{"env",
                                        "-u",
                                        "PIPEWIRE_REMOTE",
                                        "PIPEWIRE_RUNTIME_DIR=" + folder.getFullPathName(),
                                        "XDG_CONFIG_HOME=" + config.getFullPathName(),
                                        "XDG_STATE_HOME=" + folder.getChildFile("state").getFullPathName(),
                                        "XDG_DATA_HOME=" + folder.getChildFile("data").getFullPathName()};
    // Each process runs through env with the shared settings in front of its name, and its output
    // goes to <folder>/<program>.log, for example pipewire.log.
    const auto run = [&](Subprocess& process, const char* program) {
        auto command = environment;
        command.add(program);
        return process.start(command, folder.getChildFile(juce::String(program) + ".log"));
    };
    // Polls every 5 ms until something listens on the socket. It gives up at once if the server
    // has exited, or after kStartTimeoutMs.
    const auto waitFor = [&](const juce::File& socket, Subprocess& server) {
        const auto deadline =
            juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(kStartTimeoutMs);
        while (!listensOnUnixSocket(socket)) {
            if (!server.isRunning() || juce::Time::getMillisecondCounter() > deadline) return false;
            juce::Thread::sleep(5);
        }
        return true;
    };

    // WirePlumber and the front end give up when PipeWire is not there yet.
    if (!run(pipewire_, "pipewire") || !waitFor(folder.getChildFile("pipewire-0"), pipewire_))
        return ::testing::AssertionFailure()
               << "pipewire did not come up: " << folder.getChildFile("pipewire.log").loadFileAsString();
    // WirePlumber has no socket of its own to wait on, so only its start is checked. The stack
    // counts as up once pipewire-pulse listens on "native", which is where PULSE_RUNTIME_PATH puts
    // it.
    if (!run(wireplumber_, "wireplumber") || !run(pulse_, "pipewire-pulse") ||
        !waitFor(folder.getChildFile("native"), pulse_))
        return ::testing::AssertionFailure() << "pipewire-pulse did not come up: "
                                             << folder.getChildFile("pipewire-pulse.log").loadFileAsString()
                                             << folder.getChildFile("wireplumber.log").loadFileAsString();
    return ::testing::AssertionSuccess();
}

juce::String PipeWireServer::exited() {
    if (!pipewire_.isRunning()) return "pipewire";
    if (!wireplumber_.isRunning()) return "wireplumber";
    if (!pulse_.isRunning()) return "pipewire-pulse";
    return {};
}

}  // namespace vmp::test
