/*
 * Runs a sound server private to one test inside a 0700 temporary folder. The server is
 * PulseAudio, or a PipeWireServer when VMP_TEST_SOUND_SERVER is "pipewire". The PULSE_* variables,
 * XDG_RUNTIME_DIR and HOME are redirected to that folder, and their old values are kept for
 * restoring. Null sinks and sources are loaded as modules through pactl and recorded by name in
 * two maps: startDevices_ holds those made by start(), and addedDevices_ holds those added later.
 * stop(), also run by the destructor, ends the server, restores the environment and deletes the
 * folder.
 */
#include "PulseAudioServer.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <utility>

#include "TemporaryPath.h"

namespace vmp::test {
namespace {

constexpr int kStartTimeoutMs = 5000;
constexpr int kToolTimeoutMs = 10000;
// pointEnvironmentAtServer saves and overwrites each of these. All but PULSE_SERVER name the
// folder itself, and PULSE_SERVER names its native socket.
const char* const kEnvironmentNames[] = {"PULSE_RUNTIME_PATH", "PULSE_STATE_PATH", "XDG_RUNTIME_DIR", "HOME",
                                         "PULSE_SERVER"};

// An unset variable comes back as nullopt, distinct from an empty value, so restoreEnvironment can
// unset it instead of setting it empty.
std::optional<juce::String> environmentValue(const char* name) {
    const char* value = getenv(name);
    if (value == nullptr) return std::nullopt;
    return juce::String::fromUTF8(value);
}

}  // namespace

PulseAudioServer::~PulseAudioServer() {
    stop();
}

::testing::AssertionResult PulseAudioServer::start(const std::vector<NullSink>& sinks,
                                                   const std::vector<NullSource>& sources) {
    // A non-empty folder_ marks a started server. stop() resets it, so start() may run again after
    // stop().
    if (folder_ != juce::File()) return ::testing::AssertionFailure() << "server already started";
    folder_ = uniqueTemporaryPath("vmp-pulse");
    if (!folder_.createDirectory() || chmod(folder_.getFullPathName().toRawUTF8(), 0700) != 0)
        return ::testing::AssertionFailure() << "cannot create " << folder_.getFullPathName();
    // The environment changes before either server starts, because the servers and every pactl
    // call below find the socket through it.
    pointEnvironmentAtServer();
    if (juce::SystemStats::getEnvironmentVariable("VMP_TEST_SOUND_SERVER", {}) == "pipewire") {
        pipeWire_ = std::make_unique<PipeWireServer>();
        if (auto started = pipeWire_->start(folder_); !started) return started;
    } else if (auto started = startPulseAudio(); !started) {
        return started;
    }
    const auto deadline = juce::Time::getMillisecondCounter() + kStartTimeoutMs;
    // Polls "pactl info" every 20 ms. A server that has exited, or that has not answered within
    // kStartTimeoutMs, fails with every *.log file in the folder.
    while (!answers()) {
        if (!running() || juce::Time::getMillisecondCounter() > deadline)
            return ::testing::AssertionFailure() << "the server did not come up: " << logs();
        juce::Thread::sleep(20);
    }
    // PipeWire's front end answers before WirePlumber has made its choices.
    if (auto chosen = waitForDefault([](const juce::String& sink) { return !sink.startsWith("@"); }); !chosen)
        return chosen;
    // Devices loaded here go into startDevices_, which is what lets unloadRuntimeModules restore
    // them later.
    for (const auto& sink : sinks)
        if (auto loaded = load(sink.name, nullSink(sink), true); !loaded) return loaded;
    for (const auto& source : sources)
        if (auto loaded = load(source.name, nullSource(source), true); !loaded) return loaded;
    // Devices only count as plugged in once WirePlumber has seen them.
    if (sinks.empty()) return ::testing::AssertionSuccess();
    // For example, with sinks "a" and "b", this waits until get-default-sink prints either "a" or
    // "b".
    return waitForDefault([&](const juce::String& sink) {
        return std::any_of(sinks.begin(), sinks.end(),
                           [&](const NullSink& ours) { return ours.name == sink; });
    });
}

::testing::AssertionResult PulseAudioServer::startPulseAudio() {
    const auto script = folder_.getChildFile("server.pa");
    const auto socket = folder_.getChildFile("native").getFullPathName();
    // The "-n" flag below skips the default startup script, so this one line, a native protocol
    // socket at <folder>/native with anonymous auth, is all the server loads.
    if (!script.replaceWithText(
            "load-module module-native-protocol-unix auth-anonymous=1 socket=" + socket + "\n", false, false,
            "\n"))
        return ::testing::AssertionFailure() << "cannot write " << script.getFullPathName();
    // The server stays in the foreground so daemon_ can track and terminate it, and the idle and
    // exit options keep it alive while no client is connected.
    const juce::StringArray command{"pulseaudio",
                                    "--daemonize=no",
                                    "--system=false",
                                    "--exit-idle-time=-1",
                                    "--disallow-exit=1",
                                    "-n",
                                    "-F",
                                    script.getFullPathName(),
                                    "--use-pid-file=no"};
    if (!daemon_.start(command, folder_.getChildFile("server.log")))
        return ::testing::AssertionFailure() << "cannot start pulseaudio";
    return ::testing::AssertionSuccess();
}

bool PulseAudioServer::running() {
    // With PipeWire, the server counts as running only while none of its three processes has
    // exited.
    return pipeWire_ != nullptr ? pipeWire_->exited().isEmpty() : daemon_.isRunning();
}

juce::String PulseAudioServer::logs() const {
    juce::String text;
    for (const auto& log : folder_.findChildFiles(juce::File::findFiles, false, "*.log"))
        text << log.getFileName() << ":\n" << log.loadFileAsString() << "\n";
    return text;
}

::testing::AssertionResult PulseAudioServer::waitForDefault(
    const std::function<bool(const juce::String&)>& chosen) {
    // Only PipeWire relies on WirePlumber to choose a default, so for PulseAudio this returns
    // success immediately.
    if (pipeWire_ == nullptr) return ::testing::AssertionSuccess();
    const auto deadline = juce::Time::getMillisecondCounter() + kStartTimeoutMs;
    juce::String sink;
    // Both a failing pactl call and an unacceptable answer are retried every 20 ms. sink keeps the
    // last answer for the failure message.
    while (!pactl({"get-default-sink"}, &sink) || !chosen(sink)) {
        if (!running() || juce::Time::getMillisecondCounter() > deadline)
            return ::testing::AssertionFailure()
                   << "WirePlumber chose no default sink (" << sink << "): " << logs();
        juce::Thread::sleep(20);
    }
    return ::testing::AssertionSuccess();
}

void PulseAudioServer::stop() {
    if (folder_ == juce::File()) return;
    // The server processes end before the environment is restored and the folder is deleted.
    // Clearing both maps forgets every device, so a later start() begins empty.
    daemon_.terminate();
    pipeWire_.reset();
    restoreEnvironment();
    startDevices_.clear();
    addedDevices_.clear();
    folder_.deleteRecursively();
    folder_ = juce::File();
}

// For example, a sink "out" at 44100 Hz described as "Speakers" gives: sink_name=out rate=44100
// channels=2 sink_properties="device.description='Speakers'".
PulseAudioServer::Device PulseAudioServer::nullSink(const NullSink& sink) {
    return {"module-null-sink",
            {"sink_name=" + sink.name, "rate=" + juce::String(sink.rate), "channels=2",
             "sink_properties=\"device.description='" + sink.description + "'\""}};
}

PulseAudioServer::Device PulseAudioServer::nullSource(const NullSource& source) const {
    // PipeWire's front end has no null source; its null sink can be one.
    if (pipeWire_ != nullptr)
        return {"module-null-sink",
                {"media.class=Audio/Source/Virtual", "sink_name=" + source.name,
                 "sink_properties=\"device.description='" + source.description + "'\"",
                 "channels=" + juce::String(source.channels), "rate=48000"}};
    // Under PulseAudio, the source rate is fixed at 48000 in both branches, whatever the sinks
    // use.
    return {"module-null-source",
            {"source_name=" + source.name, "description='" + source.description + "'",
             "channels=" + juce::String(source.channels), "rate=48000"}};
}

void PulseAudioServer::pointEnvironmentAtServer() {
    const auto path = folder_.getFullPathName();
    for (const char* name : kEnvironmentNames) {
        savedEnvironment_[name] = environmentValue(name);
        // For example, a folder /tmp/x sets PULSE_SERVER to unix:/tmp/x/native and the other four
        // variables to /tmp/x.
        const juce::String value = juce::String(name) == "PULSE_SERVER" ? "unix:" + path + "/native" : path;
        setenv(name, value.toRawUTF8(), 1);
    }
}

void PulseAudioServer::restoreEnvironment() {
    // Variables that were unset before start() are unset again, and clearing the map leaves
    // nothing to restore twice.
    for (const auto& [name, value] : savedEnvironment_) {
        if (value)
            setenv(name.toRawUTF8(), value->toRawUTF8(), 1);
        else
            unsetenv(name.toRawUTF8());
    }
    savedEnvironment_.clear();
}

bool PulseAudioServer::answers() {
    return static_cast<bool>(pactl({"info"}));
}

::testing::AssertionResult PulseAudioServer::pactl(const juce::StringArray& arguments, juce::String* output) {
    juce::StringArray command{"pactl"};
    command.addArray(arguments);
    juce::ChildProcess process;
    if (!process.start(command)) return ::testing::AssertionFailure() << "cannot start pactl";
    const auto text = process.readAllProcessOutput();
    // The trimmed output is stored even when the call fails, so callers such as waitForDefault can
    // report what pactl printed.
    if (output != nullptr) *output = text.trim();
    // The exit code is only known once the process has been waited for.
    if (!process.waitForProcessToFinish(kToolTimeoutMs) || process.getExitCode() != 0)
        return ::testing::AssertionFailure() << command.joinIntoString(" ") << ": " << text;
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult PulseAudioServer::load(const juce::String& name, Device device, bool startSet) {
    juce::StringArray command{"load-module", device.module};
    command.addArray(device.arguments);
    juce::String index;
    if (auto loaded = pactl(command, &index); !loaded) return loaded;
    // load-module prints the new module's index. Any other output, such as an empty line, counts
    // as failure.
    if (index.isEmpty() || !index.containsOnly("0123456789"))
        return ::testing::AssertionFailure() << "no module index for " << name << ": " << index;
    device.index = index.getIntValue();
    (startSet ? startDevices_ : addedDevices_)[name] = device;
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult PulseAudioServer::unloadModule(int index) {
    return pactl({"unload-module", juce::String(index)});
}

::testing::AssertionResult PulseAudioServer::unloadModulesMentioning(const juce::String& fragment) {
    juce::String listing;
    // Each line of the short module list is tab-separated as index, name and arguments. Every
    // module whose arguments contain the fragment is unloaded, stopping at the first failure.
    if (auto listed = pactl({"list", "short", "modules"}, &listing); !listed) return listed;
    for (const auto& line : juce::StringArray::fromLines(listing)) {
        const auto columns = juce::StringArray::fromTokens(line, "\t", {});
        if (columns.size() < 3 || !columns[2].contains(fragment)) continue;
        if (auto unloaded = unloadModule(columns[0].getIntValue()); !unloaded) return unloaded;
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult PulseAudioServer::loadSink(const NullSink& sink) {
    // A device that start() made stays in startDevices_ when reloaded, so its entry takes the new
    // index instead of becoming a runtime addition.
    return load(sink.name, nullSink(sink), startDevices_.count(sink.name) != 0);
}

::testing::AssertionResult PulseAudioServer::loadSource(const NullSource& source) {
    return load(source.name, nullSource(source), startDevices_.count(source.name) != 0);
}

::testing::AssertionResult PulseAudioServer::unloadSink(const juce::String& name) {
    // A runtime device is erased from its map. A start device stays in startDevices_ with index
    // -1, so unloadRuntimeModules can reload it and a second unload reports that it is not loaded.
    if (const auto added = addedDevices_.find(name); added != addedDevices_.end()) {
        const int index = added->second.index;
        addedDevices_.erase(added);
        return unloadModule(index);
    }
    const auto started = startDevices_.find(name);
    if (started == startDevices_.end() || started->second.index < 0)
        return ::testing::AssertionFailure() << name << " is not loaded";
    const int index = std::exchange(started->second.index, -1);
    return unloadModule(index);
}

void PulseAudioServer::unloadRuntimeModules() {
    // Runtime devices are unloaded and forgotten. Each start device marked -1 is then loaded again
    // with its saved module and arguments, which restores what start() set up.
    for (const auto& [name, device] : addedDevices_) unloadModule(device.index);
    addedDevices_.clear();
    for (const auto& [name, device] : startDevices_) {
        if (device.index < 0) {
            EXPECT_TRUE(load(name, device, true));
        }
    }
}

::testing::AssertionResult PulseAudioServer::play(const juce::File& wav, const juce::String& sink) {
    const auto player = startPlaying(wav, sink);
    if (player == nullptr) return ::testing::AssertionFailure() << "cannot start paplay";
    // Playback blocks here, and any result but 0 from waitForExit with kToolTimeoutMs counts as
    // failure.
    if (player->waitForExit(kToolTimeoutMs) != 0)
        return ::testing::AssertionFailure() << "paplay into " << sink << " failed";
    return ::testing::AssertionSuccess();
}

// Returns the player still running, so the test can work while sound plays. The result is nullptr
// when paplay cannot start.
std::unique_ptr<Subprocess> PulseAudioServer::startPlaying(const juce::File& wav, const juce::String& sink) {
    auto player = std::make_unique<Subprocess>();
    // A short latency makes the sink render in small steps, as a real
    // microphone delivers, instead of in bursts of a second or two.
    if (!player->start({"paplay", "-d", sink, "--latency-msec=10", wav.getFullPathName()})) return nullptr;
    return player;
}

std::unique_ptr<Subprocess> PulseAudioServer::startRecording(const juce::String& source,
                                                             const juce::File& wav) {
    // Records 48 kHz mono float WAV from the source, and returns nullptr when parecord cannot
    // start.
    auto recorder = std::make_unique<Subprocess>();
    // The left channel alone: PipeWire mixes stereo into mono 3 dB louder than PulseAudio.
    const juce::StringArray command{"parecord",
                                    "-d",
                                    source,
                                    "--rate=48000",
                                    "--channels=1",
                                    "--channel-map=front-left",
                                    "--format=float32le",
                                    "--latency-msec=20",
                                    "--file-format=wav",
                                    wav.getFullPathName()};
    if (!recorder->start(command)) return nullptr;
    return recorder;
}

}  // namespace vmp::test
