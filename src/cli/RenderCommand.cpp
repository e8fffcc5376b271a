/*
 * Implements the render command. parseRequest turns the arguments into input and output files plus
 * chain parameters: the defaults, replaced by at most one factory preset, share code or preset
 * file, then changed by each --set in order. runRender reads the chosen input channel as mono,
 * applies the macros, renders offline while timing it, writes the output and reports length, rate,
 * render time and chain latency. Every failure returns badInput with a text on err.
 */
#include "cli/RenderCommand.h"

#include <chrono>
#include <iomanip>
#include <optional>
#include <ostream>

#include "chain/FactoryPresets.h"
#include "chain/RenderOffline.h"
#include "cli/AudioFiles.h"
#include "cli/CliCommands.h"
#include "cli/PresetArguments.h"
#include "i18n/Translation.h"
#include "presets/ShareCode.h"

namespace vmp::cli {
namespace {

struct RenderRequest {
    juce::File input, output;
    ChainParams params = defaultChainParams();
};

// Parses a whole decimal number; false for anything else.
bool parseNumber(const std::string& text, double& value) {
    // used must reach the end of the text: "1.5" passes, "1.5x" stops after 3 of 4 characters and
    // fails; stod skips leading whitespace, so " 2" passes, and "1e3" gives 1000.
    if (text.empty()) return false;
    size_t used = 0;
    try {
        value = std::stod(text, &used);
    } catch (const std::exception&) {
        return false;
    }
    return used == text.size();
}

// Sets one registry field from "key=value"; an error text when that is not possible.
std::string applySetting(ChainParams& params, const std::string& setting) {
    const size_t equals = setting.find('=');
    if (equals == std::string::npos) return "--set needs key=value, got \"" + setting + "\"";
    const std::string key = setting.substr(0, equals);
    double value = 0.0;
    // isfinite turns away "inf" and "nan", which stod accepts.
    if (!parseNumber(setting.substr(equals + 1), value) || !std::isfinite(value))
        return "--set " + key + ": \"" + setting.substr(equals + 1) + "\" is not a number";
    // The key must match a registry field name exactly; sanitize runs after each set, so every
    // --set starts from sanitized parameters.
    for (const Field& field : fields()) {
        if (field.name == key) {
            field.set(params, value);
            sanitize(params);
            return {};
        }
    }
    return "unknown parameter key \"" + key + "\"";
}

std::string loadPreset(ChainParams& params, const std::string& option, const std::string& value) {
    // Factory names match exactly, and a preset replaces the whole parameter set.
    if (option == "--preset") {
        for (const FactoryPreset& preset : factoryPresets())
            if (preset.name == value) {
                params = preset.params;
                return {};
            }
        return "unknown factory preset \"" + value + "\" (see velmora-cli presets)";
    }
    if (option == "--code") {
        const DecodedShareCode decoded = decodeShareCode(juce::String::fromUTF8(value.c_str()));
        if (decoded.message.isNotEmpty()) return vmp::translate(decoded.message).toStdString();
        params = decoded.preset.params;
        return {};
    }
    // Any other option here is --preset-file, the only remaining kind parseRequest records.
    PresetInfo preset;
    if (auto error = readPresetFileArgument(value, preset); !error.empty()) return error;
    params = preset.params;
    return {};
}

// Fills the request from the arguments; an error text for bad input.
std::string parseRequest(const std::vector<std::string>& args, RenderRequest& request) {
    // Options are gathered first and applied after the loop, so the preset always loads before any
    // --set whatever their order: "--set key=2 --preset X" still ends with key at 2. Settings
    // apply in the order given, so a repeated key keeps its last value.
    std::vector<std::string> positional, settings;
    std::optional<std::pair<std::string, std::string>> preset;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool takesValue =
            arg == "--preset" || arg == "--preset-file" || arg == "--code" || arg == "--set";
        if (!takesValue) {
            // Any other argument starting with "--" is an error; "-" or "-x" counts as a
            // positional.
            if (arg.rfind("--", 0) == 0) return "unknown option " + arg;
            positional.push_back(arg);
            continue;
        }
        if (i + 1 >= args.size()) return arg + " needs a value";
        const std::string& value = args[++i];
        if (arg == "--set") {
            settings.push_back(value);
        } else {
            // A second preset source of any kind is refused rather than overriding the first.
            if (preset) return "give only one of --preset, --preset-file and --code";
            preset.emplace(arg, value);
        }
    }
    // Exactly two positionals: the input then the output, both resolved against the working
    // folder.
    if (positional.size() != 2) return std::string("usage: velmora-cli ") + kRenderUsage;
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    request.input = cwd.getChildFile(positional[0]);
    request.output = cwd.getChildFile(positional[1]);
    // The output extension is checked before any preset is loaded, so a bad name fails without
    // reading files.
    if (!isExportableAudioFile(request.output))
        return "the output must end in .wav, .flac or .mp3: " + positional[1];
    if (preset)
        if (auto error = loadPreset(request.params, preset->first, preset->second); !error.empty())
            return error;
    for (const std::string& setting : settings)
        if (auto error = applySetting(request.params, setting); !error.empty()) return error;
    return {};
}

}  // namespace

int runRender(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    RenderRequest request;
    if (auto error = parseRequest(args, request); !error.empty()) return badInput(err, error);
    // The input channel comes from the final parameters, after preset and --set settings.
    const auto recording = readMonoRecording(request.input, request.params.input.channel);
    if (!recording)
        return badInput(err, "cannot read audio from " + request.input.getFullPathName().toStdString());
    warnIfTruncated(err, request.input, *recording);
    // Macros are folded into plain parameters for rendering; request.params keeps its macro
    // settings.
    const ChainParams effective = applyMacros(request.params, macroValues(request.params));
    const auto started = std::chrono::steady_clock::now();
    int latency = 0;
    // The chain's delay in samples comes back through the latency pointer.
    const std::vector<float> rendered =
        renderOffline(effective, recording->samples, recording->sampleRate, {}, &latency);
    // Elapsed covers only renderOffline, not reading or writing the files.
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    if (auto error = writeAudioFile(request.output, rendered, recording->sampleRate); !error.empty())
        return badInput(err, error);
    // E.g. 96000 rendered samples at 48000 Hz print as 2.000 s, and a latency of 480 samples as
    // 10.000 ms.
    const double seconds = static_cast<double>(rendered.size()) / recording->sampleRate;
    out << std::fixed << std::setprecision(3) << "rendered " << seconds << " s at " << recording->sampleRate
        << " Hz in " << elapsed << " s\n"
        << "chain latency " << latency << " samples (" << 1000.0 * latency / recording->sampleRate
        << " ms)\n";
    return kExitOk;
}

}  // namespace vmp::cli
