#include "cli/BackupCommand.h"

#include <ostream>

#include "cli/CliCommands.h"
#include "cli/PresetArguments.h"
#include "i18n/Translation.h"
#include "platform/AppFolders.h"
#include "presets/Backup.h"
#include "state/AppState.h"

namespace vmp::cli {
namespace {

// The program's own settings file. Without a message loop nothing may save on
// a timer: restore saves at once, and the destructor saves anything left.
juce::PropertiesFile::Options settingsOptions() {
    auto options = AppState::settingsOptions();
    options.millisecondsBeforeSaving = -1;
    return options;
}

int fail(std::ostream& err, const juce::String& message, const juce::File& file, int exitCode) {
    err << "velmora-cli: " << vmp::translate(message) << " (" << file.getFullPathName() << ")\n";
    return exitCode;
}

}  // namespace

int runBackup(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.size() != 2 || (args[0] != "write" && args[0] != "restore")) {
        err << "velmora-cli: usage: velmora-cli " << kBackupUsage << "\n";
        return kExitBadInput;
    }
    const auto file =
        juce::File::getCurrentWorkingDirectory().getChildFile(juce::String::fromUTF8(args[1].c_str()));
    const auto folder = appDataFolder();
    juce::PropertiesFile settings(folder.getChildFile(AppState::kSettingsFileName), settingsOptions());
    const PresetStore store = userPresetStore();
    if (args[0] == "write") {
        if (const auto error = writeBackup(settings, store, file); error.isNotEmpty())
            return fail(err, error, file, kExitFailure);
        // A path is no text to translate.
        out << vmp::translate("Sicherung gespeichert: ") << file.getFullPathName() << "\n";
        return kExitOk;
    }
    // The program creates the folder at its first start, which may not have happened here yet.
    store.folder().createDirectory();
    if (const auto error = restoreBackup(settings, store, file); error.isNotEmpty())
        return fail(err, error, file, kExitBadInput);
    out << vmp::translate("Wiederhergestellt. Bitte Velmora Pro neu starten.") << "\n";
    return kExitOk;
}

}  // namespace vmp::cli
