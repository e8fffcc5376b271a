/*
 * Implements the presets and share commands. runPresets prints each preset of the user store in
 * padded columns. runShare dispatches to encode, which finds a listed preset by exact name or else
 * reads a preset file and prints its share code, or to decode, which joins the code arguments,
 * decodes them and either prints the settings or exports them to a preset file. Failures go
 * through badInput with a text on err; success returns kExitOk.
 */
#include "cli/PresetCommands.h"

#include <iomanip>
#include <optional>
#include <ostream>

#include "cli/CliCommands.h"
#include "cli/PresetArguments.h"
#include "i18n/Translation.h"
#include "presets/ShareCode.h"

namespace vmp::cli {
namespace {

// paddedRight only pads, so a name longer than 24 characters pushes the rest of its line to the
// right.
constexpr int kNameColumn = 24;
constexpr int kKindColumn = 9;

// A listed preset of that name first, else the preset file of that path.
std::string findPresetToShare(const std::string& nameOrFile, PresetInfo& preset) {
    // Listed names win over paths: a file in the working folder named like a listed preset is
    // never read. The list is a temporary, so the match is moved out rather than copied.
    for (PresetInfo& listed : userPresetStore().listPresets())
        if (listed.name.toStdString() == nameOrFile) {
            preset = std::move(listed);
            return {};
        }
    if (auto error = readPresetFileArgument(nameOrFile, preset); !error.empty())
        return "no preset named \"" + nameOrFile + "\" (see velmora-cli presets), and " + error;
    return {};
}

int encode(const std::string& nameOrFile, std::ostream& out, std::ostream& err) {
    PresetInfo preset;
    if (auto error = findPresetToShare(nameOrFile, preset); !error.empty()) return badInput(err, error);
    out << makeShareCode(preset) << "\n";
    return kExitOk;
}

void printPreset(const PresetInfo& preset, std::ostream& out) {
    // Nine significant digits instead of the stream's default six, so parameter values print
    // without that extra rounding.
    out << "name: " << preset.name << "\ndescription: " << preset.description << "\n" << std::setprecision(9);
    for (const auto& [key, value] : sharedParamValues(preset.params)) out << key << "=" << value << "\n";
}

struct DecodeRequest {
    juce::String code;
    std::optional<juce::File> presetFile;
};

// The code may come as one argument or, unquoted, as several.
std::optional<DecodeRequest> parseDecodeRequest(const std::vector<std::string>& args) {
    DecodeRequest request;
    juce::StringArray codeParts;
    // Every argument other than the flag becomes part of the code, joined with single spaces: "A B
    // --to-preset-file x.vmpreset" gives code "A B" and file x.vmpreset, and the flag may stand
    // anywhere.
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] != "--to-preset-file") {
            codeParts.add(juce::String::fromUTF8(args[i].c_str()));
            continue;
        }
        // A flag without a following path, or a second flag, makes the whole request a usage
        // error.
        if (i + 1 >= args.size() || request.presetFile) return std::nullopt;
        request.presetFile =
            juce::File::getCurrentWorkingDirectory().getChildFile(juce::String::fromUTF8(args[++i].c_str()));
    }
    // Only the flag and its path, or no arguments at all, leave no code, which is also a usage
    // error.
    if (codeParts.isEmpty()) return std::nullopt;
    request.code = codeParts.joinIntoString(" ");
    return request;
}

int writePresetFile(const PresetInfo& preset, const juce::File& file, std::ostream& out, std::ostream& err) {
    const std::string path = file.getFullPathName().toStdString();
    if (const auto result = PresetStore::exportPreset(preset, file); result.failed())
        return badInput(err, vmp::translate(result.getErrorMessage()).toStdString() + " (" + path + ")");
    out << "wrote \"" << preset.name << "\" to " << path << "\n";
    return kExitOk;
}

int decode(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const auto request = parseDecodeRequest(args);
    if (!request) return badInput(err, std::string("usage: velmora-cli ") + kShareUsage);
    const DecodedShareCode decoded = decodeShareCode(request->code);
    // A non-empty message means decoding failed; it is translated before printing and nothing is
    // written.
    if (decoded.message.isNotEmpty()) return badInput(err, vmp::translate(decoded.message).toStdString());
    if (request->presetFile) return writePresetFile(decoded.preset, *request->presetFile, out, err);
    printPreset(decoded.preset, out);
    return kExitOk;
}

}  // namespace

int runPresets(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // Any argument is rejected rather than ignored.
    if (!args.empty()) return badInput(err, "presets takes no arguments");
    for (const PresetInfo& preset : userPresetStore().listPresets()) {
        const juce::String kind = preset.isFactory ? "factory" : "user";
        // A user's description is the user's own text; a factory one is the program's.
        out << preset.name.paddedRight(' ', kNameColumn) << " " << kind.paddedRight(' ', kKindColumn)
            << (preset.isFactory ? vmp::translate(preset.description) : preset.description) << "\n";
    }
    return kExitOk;
}

int runShare(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // encode takes exactly one name or path; decode passes on everything after the word, possibly
    // nothing, which parseDecodeRequest rejects.
    if (args.size() == 2 && args[0] == "encode") return encode(args[1], out, err);
    if (!args.empty() && args[0] == "decode") return decode({args.begin() + 1, args.end()}, out, err);
    return badInput(err, std::string("usage: velmora-cli ") + kShareUsage);
}

}  // namespace vmp::cli
