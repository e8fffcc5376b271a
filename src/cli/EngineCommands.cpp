/*
 * Provides the devices and live commands, which run an AudioEngine without a window. Both create a
 * MessageThread before the engine, so the engine's timers and device notifications have a message
 * loop and the engine is destroyed first. live parses its options, creates the program's own
 * virtual cable when that cable is named, publishes the chosen parameters and opens the input, the
 * cable and an optional monitor. It then runs the dispatch loop while LiveRun prints one status
 * line or JSON object per second and ends the loop after the requested number of seconds.
 */
#include "cli/EngineCommands.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <memory>
#include <optional>
#include <ostream>

#include "chain/FactoryPresets.h"
#include "cli/CliCommands.h"
#include "engine/AudioEngine.h"
#include "i18n/Translation.h"
#include "platform/AudioEndpoints.h"
#include "platform/VirtualCableNames.h"

namespace vmp::cli {
namespace {

// The engine's timers and device notifications need a message loop; the
// command's own thread becomes the message thread for its lifetime.
struct MessageThread {
    MessageThread() { juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread(); }
    // Deleting the singleton ends the message manager once the objects declared after this one in
    // the command are gone.
    ~MessageThread() { juce::MessageManager::deleteInstance(); }
};

// Defaults are ten seconds, text output and the default chain parameters; input and cable must be
// given, the monitor is optional.
struct LiveOptions {
    juce::String input, cable, monitor;
    ChainParams params = defaultChainParams();
    double seconds = 10.0;
    bool json = false;
};

// Returns an empty string on success, otherwise the message to print. Every option except --json
// takes the next argument as its value, and a repeated option overwrites the earlier value.
std::string parseLive(const std::vector<std::string>& args, LiveOptions& options) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--json") {
            options.json = true;
            continue;
        }
        // A last argument with no value: an option such as --seconds gets "needs a value",
        // anything else gets "unexpected argument".
        if (i + 1 >= args.size())
            return arg + (arg.rfind("--", 0) == 0 ? " needs a value" : ": unexpected argument");
        const juce::String value = juce::String::fromUTF8(args[++i].c_str());
        if (arg == "--input") {
            options.input = value;
        } else if (arg == "--cable") {
            options.cable = value;
        } else if (arg == "--monitor") {
            options.monitor = value;
        } else if (arg == "--seconds") {
            options.seconds = value.getDoubleValue();
            // Only digits and dots are allowed, so signs and exponents are rejected; "0" or "."
            // parse to zero and fail the positive check.
            if (!value.containsOnly("0123456789.") || options.seconds <= 0.0)
                return "--seconds needs a positive number";
        } else if (arg == "--preset") {
            const FactoryPreset* found = nullptr;
            // Unlike findFactoryPreset, this keeps scanning, so with duplicate names the last
            // match wins.
            for (const FactoryPreset& preset : factoryPresets())
                if (juce::String::fromUTF8(preset.name.c_str()) == value) found = &preset;
            if (found == nullptr)
                return "unknown preset \"" + value.toStdString() + "\" (see velmora-cli presets)";
            options.params = found->params;
        } else {
            return "unknown option " + arg;
        }
    }
    // Checked after the loop, so the options may come in any order.
    if (options.input.isEmpty() || options.cable.isEmpty())
        return std::string("usage: velmora-cli ") + kLiveUsage;
    return {};
}

// Gathers engine status and meter readings into one object; the two peaks come from the meters'
// take calls, made once per status object, while the other meter fields are atomic loads.
juce::var statusObject(const EngineStatus& s, ChainMeters& meters) {
    auto* object = new juce::DynamicObject();
    const std::vector<std::pair<const char*, juce::var>> fields{
        {"inputOpen", s.inputOpen},
        {"inputLost", s.inputLost},
        {"inputName", s.inputName},
        {"inputSampleRate", s.inputSampleRate},
        {"bufferSize", s.bufferSize},
        {"cableOpen", s.cableOpen},
        {"cableName", s.cableName},
        {"cableSampleRate", s.cableSampleRate},
        {"monitorOpen", s.monitorOpen},
        {"latencyToCableMs", s.latencyToCableMs},
        {"latencyToMonitorMs", s.latencyToMonitorMs},
        {"chainLatencyMs", s.chainLatencyMs},
        {"cableBufferMs", s.cableBufferMs},
        {"cpuLoad", s.cpuLoad},
        {"underruns", s.underruns},
        {"xruns", s.xruns},
        {"digitalSilence", s.digitalSilence},
        {"inputPeak", meters.takeInputPeak()},
        {"outputPeak", meters.takeOutputPeak()},
        {"outputRms", meters.outputRms.load()},
        {"gateOpen", meters.gateOpen.load()},
        {"voiceActive", meters.voiceActive.load()},
        {"noiseReductionDb", meters.noiseReductionDb.load()},
    };
    // Properties are set in the vector's order, which fixes the order of the printed key=value
    // pairs and of the JSON keys.
    for (const auto& [name, value] : fields) object->setProperty(juce::Identifier(name), value);
    return juce::var(object);
}

// JSON mode writes each status object on one line; text mode joins name=value pairs with spaces.
// std::endl flushes each line, so piped output appears every second.
void printStatus(std::ostream& out, const juce::var& status, bool json) {
    if (json) {
        out << juce::JSON::toString(status, true).toStdString() << std::endl;
        return;
    }
    juce::String line;
    for (const auto& property : status.getDynamicObject()->getProperties())
        line << property.name.toString() << "=" << property.value.toString() << " ";
    out << line.trimEnd().toStdString() << std::endl;
}

// The private Timer base fires once a second; after ceil(seconds) ticks the timer stops and the
// dispatch loop that runLive is blocked in ends. For example, --seconds 2.5 gives 3 ticks, about
// three seconds.
class LiveRun : private juce::Timer {
  public:
    LiveRun(AudioEngine& engine, std::ostream& out, const LiveOptions& options)
        : engine_(engine), out_(out), options_(options) {
        startTimer(1000);
    }

  private:
    void timerCallback() override {
        printStatus(out_, statusObject(engine_.getStatus(), engine_.meters()), options_.json);
        if (++ticks_ >= static_cast<int>(std::ceil(options_.seconds))) {
            stopTimer();
            juce::MessageManager::getInstance()->stopDispatchLoop();
        }
    }

    AudioEngine& engine_;
    std::ostream& out_;
    // Reference into runLive's options, which outlive this object.
    const LiveOptions& options_;
    int ticks_ = 0;
};

}  // namespace

int runDevices(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (!args.empty()) {
        err << "velmora-cli: devices takes no arguments\n";
        return kExitBadInput;
    }
    // Declared before the engine so the engine is destroyed first.
    MessageThread messageThread;
    AudioEngine engine;
    out << "device types: " << engine.listDeviceTypes().joinIntoString(", ").toStdString() << "\n"
        << "current type: " << engine.deviceType().toStdString() << "\ninputs:\n";
    for (const auto& name : engine.listInputDevices()) out << "  " << name.toStdString() << "\n";
    out << "outputs:\n";
    for (const auto& name : engine.listOutputDevices()) out << "  " << name.toStdString() << "\n";
    return kExitOk;
}

int runLive(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    LiveOptions options;
    if (auto error = parseLive(args, options); !error.empty()) {
        err << "velmora-cli: " << error << "\n";
        return kExitBadInput;
    }
    MessageThread messageThread;
    // The program's own cable is made on demand, as the program does when it connects it.
    if (options.cable == kVirtualCableSinkDescription) {
        // Only a cable whose name equals the program's own sink description is found or created
        // here; a failure exits 1, while a device that fails to open below counts as bad input.
        if (auto error = createAudioEndpoints()->findOrCreateVirtualCable(); error.isNotEmpty()) {
            err << "velmora-cli: " << vmp::translate(error) << " (" << options.cable << ")\n";
            return kExitFailure;
        }
    }
    AudioEngine engine;
    // Macros are applied before publishing, so the engine receives parameters with the macro
    // values already worked in.
    engine.publishParams(applyMacros(options.params, macroValues(options.params)));
    // Device name beside the engine's message: no English words around a German one.
    const std::pair<juce::String, juce::String> opens[] = {
        {options.input, engine.setInputDevice(options.input)},
        {options.cable, engine.setCableDevice(options.cable)},
        {options.monitor,
         options.monitor.isEmpty() ? juce::String() : engine.setMonitorDevice(options.monitor)},
    };
    // All three opens are attempted before any error is checked; only the first error, in input,
    // cable, monitor order, is reported.
    for (const auto& [device, error] : opens) {
        if (error.isEmpty()) continue;
        err << "velmora-cli: " << vmp::translate(error) << " (" << device << ")\n";
        return kExitBadInput;
    }
    // Monitoring is switched on only when a monitor device was named.
    engine.setMonitoring(options.monitor.isNotEmpty());
    LiveRun run(engine, out, options);
    // Blocks until LiveRun stops the loop; run must stay alive for as long as the loop spins.
    juce::MessageManager::getInstance()->runDispatchLoop();
    return kExitOk;
}

}  // namespace vmp::cli
