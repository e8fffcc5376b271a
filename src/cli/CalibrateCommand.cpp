/*
 * Runs the calibration command: it parses the arguments into three take files and flags, reads
 * each take as a mono mix, and passes the three to analyzeCalibration with the default chain
 * settings. The report is printed either as one JSON object or as readable text; both come from
 * reportJson, so the two forms list the same fields. A report that is not valid ends with a
 * bad-input exit after printing, and only a valid one can be saved as a user preset when
 * --save-preset names one.
 */
#include "cli/CalibrateCommand.h"

#include <iomanip>
#include <ostream>

#include "calibration/CalibrationReport.h"
#include "cli/AudioFiles.h"
#include "cli/CliCommands.h"
#include "cli/PresetArguments.h"
#include "i18n/Translation.h"

namespace vmp::cli {
namespace {

struct CalibrateOptions {
    std::vector<juce::File> takes;
    bool json = false;
    std::string presetName;
};

std::string parseOptions(const std::vector<std::string>& args, CalibrateOptions& options) {
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--json") {
            options.json = true;
        } else if (args[i] == "--save-preset") {
            if (i + 1 >= args.size()) return "--save-preset needs a name";
            options.presetName = args[++i];
        } else if (args[i].rfind("--", 0) == 0) {
            return "unknown option " + args[i];
        } else {
            options.takes.push_back(cwd.getChildFile(juce::String::fromUTF8(args[i].c_str())));
        }
    }
    if (options.takes.size() != 3) return std::string("usage: velmora-cli ") + kCalibrateUsage;
    return {};
}

juce::var floats(const std::vector<float>& values) {
    juce::Array<juce::var> array;
    for (float v : values) array.add(v);
    return array;
}

// The fields go in first in this fixed order, then notes, params and noiseProfile; printText
// relies on those three names to skip them. The returned var holds the reference-counted object.
juce::var reportJson(const CalibrationReport& r) {
    auto* o = new juce::DynamicObject();
    const std::pair<const char*, juce::var> fields[] = {
        {"valid", r.valid},
        {"noiseFloorDb", r.noiseFloorDb},
        {"humDetected", r.humDetected},
        {"humFreq", r.humFreq},
        {"lowRumble", r.lowRumble},
        {"transientNoise", r.transientNoise},
        {"speechLevelDb", r.speechLevelDb},
        {"speechPeakDb", r.speechPeakDb},
        {"crestDb", r.crestDb},
        {"voicedRatio", r.voicedRatio},
        {"snrDb", r.snrDb},
        {"bassRelDb", r.bassRelDb},
        {"lowMidRelDb", r.lowMidRelDb},
        {"presenceRelDb", r.presenceRelDb},
        {"airRelDb", r.airRelDb},
        {"resonances", floats(r.resonances)},
        {"sibilanceFreq", r.sibilanceFreq},
        {"loudPeakDb", r.loudPeakDb},
        {"nearClipping", r.nearClipping},
        {"clipped", r.clipped},
        {"gainDb", r.gainDb},
        {"bandwidthHz", r.bandwidthHz},
        {"bandLimited", r.bandLimited},
        {"micClass", juce::String::fromUTF8(r.micClass.c_str())},
        {"bandCentres", floats(r.bandCentres)},
        {"profileBefore", floats(r.profileBefore)},
        {"targetProfile", floats(r.targetProfile)},
        {"profileAfter", floats(r.profileAfter)},
        {"deviationBeforeDb", r.deviationBeforeDb},
        {"deviationAfterDb", r.deviationAfterDb},
        {"speechOverNoiseWhileSpeakingDb", r.speechOverNoiseWhileSpeakingDb},
        {"noiseBelowSpeechBeforeDb", r.noiseBelowSpeechBeforeDb},
        {"noiseBelowSpeechAfterDb", r.noiseBelowSpeechAfterDb},
        {"variationBeforeDb", r.variationBeforeDb},
        {"variationAfterDb", r.variationAfterDb}};
    for (const auto& [name, value] : fields) o->setProperty(name, value);
    juce::Array<juce::var> notes;
    for (const auto& note : r.notes) notes.add(juce::String::fromUTF8(note.c_str()));
    o->setProperty("notes", notes);
    o->setProperty("params", chainParamsToJson(r.params));
    o->setProperty("noiseProfile", floats(r.noiseProfile));
    return juce::var(o);
}

// The report as lines of "name: value", the notes, then the settings as key=value.
void printText(const CalibrationReport& r, std::ostream& out) {
    const juce::var json = reportJson(r);
    for (const auto& property : json.getDynamicObject()->getProperties()) {
        const auto name = property.name.toString();
        // These three are written separately below: the notes translated, the settings as
        // key=value, and the noise profile only as a count of its values.
        if (name == "notes" || name == "params" || name == "noiseProfile") continue;
        out << name << ": " << juce::JSON::toString(property.value, true) << "\n";
    }
    out << "noiseProfile: " << r.noiseProfile.size() << " values\n\nnotes:\n";
    for (const auto& note : r.notes)
        out << "  " << vmp::translate(juce::String::fromUTF8(note.c_str())) << "\n";
    // The precision of 9 stays set on out after this function returns.
    out << "\nparams:\n" << std::setprecision(9);
    for (const auto& [key, value] : toValueMap(r.params)) out << "  " << key << "=" << value << "\n";
}

}  // namespace

int runCalibrate(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    CalibrateOptions options;
    if (auto error = parseOptions(args, options); !error.empty()) return badInput(err, error);
    std::vector<MonoRecording> takes;
    for (const auto& file : options.takes) {
        // Channel choice 0 mixes the first two channels of each take.
        auto take = readMonoRecording(file, 0);
        if (!take) return badInput(err, "cannot read audio from " + file.getFullPathName().toStdString());
        warnIfTruncated(err, file, *take);
        // Every take is compared with the first one read, so all three must share one rate, and
        // that rate is passed to the analysis.
        if (!takes.empty() && take->sampleRate != takes.front().sampleRate)
            return badInput(err, "the three takes must have the same sample rate");
        takes.push_back(std::move(*take));
    }
    const CalibrationReport report = analyzeCalibration(takes[0].samples, takes[1].samples, takes[2].samples,
                                                        takes[0].sampleRate, defaultChainParams());
    // The report is printed before its validity is checked, so an invalid analysis still shows its
    // fields and notes.
    if (options.json)
        out << juce::JSON::toString(reportJson(report), false) << "\n";
    else
        printText(report, out);
    if (!report.valid) {
        // The first note holds the reason for an invalid report; without one a generic text is
        // used.
        if (report.notes.empty()) return badInput(err, "the analysis failed");
        return badInput(err,
                        vmp::translate(juce::String::fromUTF8(report.notes.front().c_str())).toStdString());
    }
    if (options.presetName.empty()) return kExitOk;
    const auto description =
        "Automatisch kalibriert am " + juce::Time::getCurrentTime().toString(true, true, false, false);
    const PresetStore store = userPresetStore();
    // The program makes the folder at its first start, which may not have happened here yet.
    store.folder().createDirectory();
    const juce::Result saved =
        store.saveUserPreset(juce::String::fromUTF8(options.presetName.c_str()), description, report.params);
    if (saved.failed()) return badInput(err, vmp::translate(saved.getErrorMessage()).toStdString());
    // The name is shown trimmed of surrounding whitespace.
    out << "saved as user preset \"" << juce::String::fromUTF8(options.presetName.c_str()).trim() << "\"\n";
    return kExitOk;
}

}  // namespace vmp::cli
