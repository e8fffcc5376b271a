/*
 * Dispatches a velmora-cli command line to one handler from a fixed table of named commands, whose
 * usage lines and summaries printHelp lists in table order. runCli first moves a leading --server
 * URL behind the name of an online command. It then treats no arguments or a help word as a help
 * request, and otherwise hands the remaining arguments to the entry whose name matches. Handlers
 * share the badInput helper and the exit codes 0, 1 and 2. The params command itself prints every
 * chain parameter, from the defaults or from a named factory preset.
 */
#include "cli/CliCommands.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <iomanip>
#include <ostream>

#include "chain/ChainParams.h"
#include "chain/FactoryPresets.h"
#include "cli/BackupCommand.h"
#include "cli/EngineCommands.h"
#include "cli/CalibrateCommand.h"
#include "cli/ExportCommand.h"
#include "cli/OnlineCommands.h"
#include "cli/OnlineSession.h"
#include "cli/PresetCommands.h"
#include "cli/RenderCommand.h"

namespace vmp::cli {
namespace {

// One table entry: name is matched exactly against the first argument, usage and summary only feed
// the help text, and run receives the arguments after the name.
struct Command {
    std::string name;
    std::string usage;
    std::string summary;
    std::function<int(const std::vector<std::string>&, std::ostream&, std::ostream&)> run;
};

// Declared ahead so that printHelp, defined before the table, can walk it.
const std::vector<Command>& commands();

void printHelp(std::ostream& out) {
    out << "velmora-cli: Velmora Pro without its window: voice chain, presets, devices and the online account\n\n"
        << "Usage: velmora-cli COMMAND [ARGUMENTS]\n\nCommands:\n";
    for (const Command& command : commands())
        out << "  " << command.usage << "\n      " << command.summary << "\n";
    out << "\nExit codes: 0 success, 1 failure while working, 2 bad input.\n";
}

// Linear search by exact, case-sensitive name that returns a pointer into the factory list; with
// duplicate names the first match wins, and no match gives nullptr.
const FactoryPreset* findFactoryPreset(const std::string& name) {
    for (const FactoryPreset& preset : factoryPresets())
        if (preset.name == name) return &preset;
    return nullptr;
}

// Accepts either no arguments, which prints the defaults, or exactly --preset NAME; any other
// shape, including --preset without a name, is bad input.
int printParams(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    ChainParams params = defaultChainParams();
    if (args.size() == 2 && args[0] == "--preset") {
        const FactoryPreset* preset = findFactoryPreset(args[1]);
        if (preset == nullptr) return badInput(err, "unknown preset \"" + args[1] + "\"");
        params = preset->params;
    } else if (!args.empty()) {
        return badInput(err, "usage: velmora-cli params [--preset NAME]");
    }
    // Nine significant digits, so printed floating values keep more precision than the stream's
    // default of six.
    out << std::setprecision(9);
    for (const auto& [key, value] : toValueMap(params)) out << key << "=" << value << "\n";
    return kExitOk;
}

const std::vector<Command>& commands() {
    // Built once, on first use, as a function-local static; the order here is the order help
    // prints.
    static const std::vector<Command> table{
        {"presets", "presets", "list the factory presets and the user's presets with their kind", runPresets},
        {"params", "params [--preset NAME]", "print every chain parameter as key=value", printParams},
        {"share", kShareUsage, "print a preset's share code, or the settings a share code carries", runShare},
        {"render", kRenderUsage, "process a WAV or FLAC file through the voice chain", runRender},
        {"devices", kDevicesUsage, "list the audio device types and devices", runDevices},
        {"live", kLiveUsage, "run the voice chain live from a microphone into a cable, status once a second",
         runLive},
        {"backup", kBackupUsage,
         "write the settings and user presets to a backup file, or restore them from one", runBackup},
        {"export", kExportUsage, kExportSummary, runExport},
        {"calibrate", kCalibrateUsage, kCalibrateSummary, runCalibrate},
        {"account", kAccountUsage, "sign in to the online account, show it, sign out, switch cloud backup",
         runAccount},
        {"sync", kSyncUsage, "back up and bring in presets, profiles and settings through the account", runSync},
        {"update", kUpdateUsage,
         "look for a signed update; download fetches and checks its installer (the program installs it)",
         runUpdate},
        {"feedback", kFeedbackUsage, "send feedback to the makers (signed in)", runFeedback},
    };
    return table;
}

}  // namespace

int badInput(std::ostream& err, const std::string& message) {
    err << "velmora-cli: " << message << "\n";
    return kExitBadInput;
}

namespace {

// "--server URL COMMAND …" becomes "COMMAND --server=URL …" for the online commands.
std::optional<std::vector<std::string>> withServerOption(const std::vector<std::string>& args, std::ostream& err) {
    // Without a leading --server the arguments pass through unchanged.
    if (args.empty() || args[0] != "--server") return args;
    static const std::vector<std::string> online = {"account", "sync", "update", "feedback"};
    // Needs a non-empty URL and an online command right after it; for example, "--server URL
    // presets" fails because presets is not an online command.
    if (args.size() < 3 || args[1].empty() || std::find(online.begin(), online.end(), args[2]) == online.end()) {
        badInput(err, "--server URL goes before account, sync, update or feedback");
        return std::nullopt;
    }
    // For example, "--server URL sync --json" becomes "sync", then kServerPrefix followed by URL,
    // then "--json", so the online command sees the server as one of its own arguments.
    std::vector<std::string> moved = {args[2], OnlineSession::kServerPrefix + args[1]};
    moved.insert(moved.end(), args.begin() + 3, args.end());
    return moved;
}

}  // namespace

int runCli(const std::vector<std::string>& original, std::ostream& out, std::ostream& err) {
    const auto rewritten = withServerOption(original, err);
    // withServerOption has already printed the message.
    if (!rewritten) return kExitBadInput;
    const std::vector<std::string>& args = *rewritten;
    if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        printHelp(out);
        // A bare invocation prints help but exits 2, while an explicit help request exits 0.
        return args.empty() ? kExitBadInput : kExitOk;
    }
    for (const Command& command : commands())
        if (command.name == args[0]) return command.run({args.begin() + 1, args.end()}, out, err);
    err << "velmora-cli: unknown command \"" << args[0] << "\" (see velmora-cli --help)\n";
    return kExitBadInput;
}

}  // namespace vmp::cli
