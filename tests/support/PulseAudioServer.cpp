#include "PulseAudioServer.h"

#include <stdlib.h>
#include <sys/stat.h>

namespace vmp::test {
namespace {

constexpr int kStartTimeoutMs = 5000;
constexpr int kToolTimeoutMs = 10000;
const char* const kEnvironmentNames[] = {"PULSE_RUNTIME_PATH", "PULSE_STATE_PATH", "XDG_RUNTIME_DIR",
                                         "HOME", "PULSE_SERVER"};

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
    if (folder_ != juce::File()) return ::testing::AssertionFailure() << "server already started";
    folder_ = juce::File::getSpecialLocation(juce::File::tempDirectory).getNonexistentChildFile(
        "vmp-pulse-" + juce::String(juce::Random::getSystemRandom().nextInt64() & 0xffffffffffff), {}, false);
    if (!folder_.createDirectory() || chmod(folder_.getFullPathName().toRawUTF8(), 0700) != 0)
        return ::testing::AssertionFailure() << "cannot create " << folder_.getFullPathName();

    juce::StringArray script{"load-module module-native-protocol-unix auth-anonymous=1 socket=" +
                             folder_.getChildFile("native").getFullPathName()};
    for (const auto& sink : sinks)
        script.add("load-module module-null-sink " + nullSinkArguments(sink).joinIntoString(" "));
    for (const auto& source : sources)
        script.add("load-module module-null-source " + nullSourceArguments(source).joinIntoString(" "));
    const auto scriptFile = folder_.getChildFile("server.pa");
    if (!scriptFile.replaceWithText(script.joinIntoString("\n") + "\n"))
        return ::testing::AssertionFailure() << "cannot write " << scriptFile.getFullPathName();

    pointEnvironmentAtServer();
    const juce::StringArray command{"pulseaudio",        "--daemonize=no",  "--system=false",
                                    "--exit-idle-time=-1", "--disallow-exit=1", "-n",
                                    "-F",                scriptFile.getFullPathName(), "--use-pid-file=no"};
    if (!daemon_.start(command, folder_.getChildFile("server.log")))
        return ::testing::AssertionFailure() << "cannot start pulseaudio";
    const auto deadline = juce::Time::getMillisecondCounter() + kStartTimeoutMs;
    while (!answers()) {
        if (!daemon_.isRunning() || juce::Time::getMillisecondCounter() > deadline)
            return ::testing::AssertionFailure()
                   << "pulseaudio did not come up: " << folder_.getChildFile("server.log").loadFileAsString();
        juce::Thread::sleep(20);
    }
    return ::testing::AssertionSuccess();
}

void PulseAudioServer::stop() {
    if (folder_ == juce::File()) return;
    daemon_.terminate();
    restoreEnvironment();
    runtimeModules_.clear();
    folder_.deleteRecursively();
    folder_ = juce::File();
}

juce::StringArray PulseAudioServer::nullSinkArguments(const NullSink& sink) {
    return {"sink_name=" + sink.name, "rate=48000", "channels=2",
            "sink_properties='device.description=\"" + sink.description + "\"'"};
}

juce::StringArray PulseAudioServer::nullSourceArguments(const NullSource& source) {
    return {"source_name=" + source.name, "description='" + source.description + "'",
            "channels=" + juce::String(source.channels), "rate=48000"};
}

void PulseAudioServer::pointEnvironmentAtServer() {
    const auto path = folder_.getFullPathName();
    for (const char* name : kEnvironmentNames) {
        savedEnvironment_[name] = environmentValue(name);
        const juce::String value = juce::String(name) == "PULSE_SERVER" ? "unix:" + path + "/native" : path;
        setenv(name, value.toRawUTF8(), 1);
    }
}

void PulseAudioServer::restoreEnvironment() {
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
    if (output != nullptr) *output = text.trim();
    // The exit code is only known once the process has been waited for.
    if (!process.waitForProcessToFinish(kToolTimeoutMs) || process.getExitCode() != 0)
        return ::testing::AssertionFailure() << command.joinIntoString(" ") << ": " << text;
    return ::testing::AssertionSuccess();
}

std::optional<int> PulseAudioServer::loadModule(const juce::String& module, const juce::StringArray& arguments) {
    juce::StringArray command{"load-module", module};
    command.addArray(arguments);
    juce::String index;
    if (!pactl(command, &index) || !index.containsOnly("0123456789") || index.isEmpty()) return std::nullopt;
    return index.getIntValue();
}

::testing::AssertionResult PulseAudioServer::unloadModule(int index) {
    return pactl({"unload-module", juce::String(index)});
}

::testing::AssertionResult PulseAudioServer::unloadModulesMentioning(const juce::String& fragment) {
    juce::String listing;
    if (auto listed = pactl({"list", "short", "modules"}, &listing); !listed) return listed;
    for (const auto& line : juce::StringArray::fromLines(listing)) {
        const auto columns = juce::StringArray::fromTokens(line, "\t", {});
        if (columns.size() < 3 || !columns[2].contains(fragment)) continue;
        if (auto unloaded = unloadModule(columns[0].getIntValue()); !unloaded) return unloaded;
    }
    return ::testing::AssertionSuccess();
}

void PulseAudioServer::unloadRuntimeModules() {
    for (const auto& [name, index] : runtimeModules_) unloadModule(index);
    runtimeModules_.clear();
}

::testing::AssertionResult PulseAudioServer::loadSink(const NullSink& sink) {
    const auto index = loadModule("module-null-sink", nullSinkArguments(sink));
    if (!index) return ::testing::AssertionFailure() << "cannot load sink " << sink.name;
    runtimeModules_[sink.name] = *index;
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult PulseAudioServer::unloadSink(const juce::String& name) {
    const auto found = runtimeModules_.find(name);
    if (found == runtimeModules_.end())
        return ::testing::AssertionFailure() << "sink " << name << " was not loaded at run time";
    const int index = found->second;
    runtimeModules_.erase(found);
    return unloadModule(index);
}

::testing::AssertionResult PulseAudioServer::loadSource(const NullSource& source) {
    const auto index = loadModule("module-null-source", nullSourceArguments(source));
    if (!index) return ::testing::AssertionFailure() << "cannot load source " << source.name;
    runtimeModules_[source.name] = *index;
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult PulseAudioServer::play(const juce::File& wav, const juce::String& sink) {
    const auto player = startPlaying(wav, sink);
    if (player == nullptr) return ::testing::AssertionFailure() << "cannot start paplay";
    const auto exitCode = player->waitForExit(kToolTimeoutMs);
    if (exitCode != 0) return ::testing::AssertionFailure() << "paplay into " << sink << " failed";
    return ::testing::AssertionSuccess();
}

std::unique_ptr<Subprocess> PulseAudioServer::startPlaying(const juce::File& wav, const juce::String& sink) {
    auto player = std::make_unique<Subprocess>();
    if (!player->start({"paplay", "-d", sink, wav.getFullPathName()})) return nullptr;
    return player;
}

std::unique_ptr<Subprocess> PulseAudioServer::startRecording(const juce::String& source, const juce::File& wav) {
    auto recorder = std::make_unique<Subprocess>();
    const juce::StringArray command{"parecord",          "-d",           source,           "--rate=48000",
                                    "--channels=1",      "--format=float32le", "--latency-msec=20",
                                    "--file-format=wav", wav.getFullPathName()};
    if (!recorder->start(command)) return nullptr;
    return recorder;
}

}  // namespace vmp::test
