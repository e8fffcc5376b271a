/*
 * Runs one update as a fixed sequence. run waits for the quitting program's process, checks the
 * signed manifest and the installer again against the configured key, and copies the program
 * folder into a backup beside the package. It then hands the package to the configured install
 * command. Whatever the result, finish starts the program again with an option naming success or
 * failure, and each step appends a line to the log beside the package. restoreProgram is reached
 * only from install, after a non-zero exit code that is neither refusal code.
 */
#include "updater/Updater.h"

#include "account/UpdateManifest.h"
#include "i18n/Utf8.h"
#include "platform/DetachedProcess.h"

#include <filesystem>
#include <system_error>

namespace vmp {
namespace {

// The program gets one minute to exit; the installer itself may run for up to thirty minutes.
constexpr int kProgramExitWaitMs = 60000;
constexpr int kInstallTimeoutMs = 30 * 60 * 1000;
// pkexec: 126 when the user dismissed the password prompt, 127 when no
// authorisation was possible at all.
constexpr int kPromptDismissed = 126;
constexpr int kNoAuthorisation = 127;

std::filesystem::path toPath(const juce::File& file) {
    // The UTF-8 bytes go in as char8_t so std::filesystem reads them as UTF-8 rather than in the
    // narrow locale encoding, which keeps non-ASCII folder names intact.
    return std::filesystem::path(reinterpret_cast<const char8_t*>(file.getFullPathName().toRawUTF8()));
}

// Unlike the framework's copy, this keeps execute permissions and links.
bool copyFolder(const juce::File& from, const juce::File& to) {
    // Errors come back in this code instead of as exceptions, so a failed copy simply yields
    // false.
    std::error_code failure;
    std::filesystem::copy(toPath(from), toPath(to),
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::copy_symlinks |
                              std::filesystem::copy_options::overwrite_existing,
                          failure);
    return !failure;
}

}  // namespace

Updater::Updater(const UpdaterArguments& arguments, UpdaterSetup setup)
    : arguments_(arguments),
      setup_(std::move(setup)),
      updatesFolder_(arguments.installer.getParentDirectory()),
      backupFolder_(updatesFolder_.getChildFile("backup")),
      programFolder_(arguments.program.getParentDirectory()) {}

void Updater::log(const juce::String& line) const {
    // Each call appends one timestamped line, without a byte-order mark; the result of the write
    // is not checked.
    updatesFolder_.getChildFile("updater.log")
        .appendText(juce::Time::getCurrentTime().toISO8601(true) + " " + line + "\n", false, false, "\n");
}

Updater::Outcome Updater::run() {
    log("Updater gestartet: " + arguments_.installer.getFullPathName());
    if (!waitForProcessToEnd(arguments_.processId, kProgramExitWaitMs)) {
        log(utf8("Die Anwendung hat sich nicht beendet – Update abgebrochen."));
        return finish(failed);
    }
    // An empty text means the package passed; any other text is the reason, and it is logged
    // before giving up.
    if (const juce::String problem = checkPackage(); problem.isNotEmpty()) {
        log(utf8("Paket abgelehnt: ") + problem);
        return finish(failed);
    }
    if (!backUpProgram()) {
        log(utf8("Sicherung des Programmordners fehlgeschlagen – Update abgebrochen."));
        return finish(failed);
    }
    return finish(install());
}

// The same checks as in the program, against the same compiled key: the
// package may have been swapped while the program was quitting.
juce::String Updater::checkPackage() const {
    const auto signedManifest = readSidecar(arguments_.manifest);
    if (!signedManifest) return "Manifest fehlt oder ist unlesbar.";
    const juce::String problem =
        verifyManifest(setup_.publicKey, signedManifest->signature, signedManifest->manifestText);
    if (problem.isNotEmpty()) return problem;
    const UpdateManifest manifest = parseManifest(signedManifest->manifestText);
    // The manifest must name exactly this installer file, so a correctly signed manifest cannot
    // vouch for some other file in its place.
    if (manifest.file != arguments_.installer.getFileName()) return utf8("Ungültiger Dateiname im Update.");
    return checkInstallerFile(arguments_.installer, manifest);
}

bool Updater::backUpProgram() const {
    // The old backup goes first: overwrite_existing alone would leave files from an earlier
    // program folder mixed into the new backup.
    backupFolder_.deleteRecursively();
    const bool copied = copyFolder(programFolder_, backupFolder_);
    log(copied ? "Programmordner gesichert: " + programFolder_.getFullPathName()
               : "Programmordner nicht gesichert: " + programFolder_.getFullPathName());
    return copied;
}

// What the failed installation left in the folder goes; the backup comes back.
void Updater::restoreProgram() const {
    std::error_code ignored;
    // Errors are ignored so that every entry that can be removed goes; the copy back then reports
    // the overall result in the log.
    for (const auto& entry : std::filesystem::directory_iterator(toPath(programFolder_), ignored))
        std::filesystem::remove_all(entry.path(), ignored);
    log(copyFolder(backupFolder_, programFolder_) ? "Sicherung wiederhergestellt."
                                                  : "Sicherung konnte nicht wiederhergestellt werden.");
}

Updater::Outcome Updater::install() const {
    const juce::StringArray command = setup_.installCommand(arguments_.installer);
    juce::ChildProcess process;
    // An empty command means the system offers no password prompt; both this case and a failed
    // start leave the program folder as it is and log where the checked package lies.
    if (command.isEmpty() || !process.start(command)) {
        log(utf8("Keine Installation mit Rechteabfrage möglich. Das geprüfte Paket liegt in: ") +
            arguments_.installer.getFullPathName());
        return refused;
    }
    // The output is drained first and only returns once the installer closes it; the wait after it
    // then collects the exit code.
    const juce::String output = process.readAllProcessOutput().trim();
    process.waitForProcessToFinish(kInstallTimeoutMs);
    const auto exitCode = static_cast<int>(process.getExitCode());
    if (output.isNotEmpty()) log("Installer: " + output);
    if (exitCode == 0) return installed;
    // Authorisation was declined or impossible, so the program folder is not restored on this
    // path.
    if (exitCode == kPromptDismissed || exitCode == kNoAuthorisation) {
        log(utf8("Installation abgelehnt. Das geprüfte Paket liegt in: ") +
            arguments_.installer.getFullPathName());
        return refused;
    }
    log("Installation fehlgeschlagen (Code " + juce::String(exitCode) + ").");
    restoreProgram();
    return failed;
}

Updater::Outcome Updater::finish(Outcome outcome) const {
    const juce::String option = outcome == installed ? "--updated" : "--update-failed";
    const bool started = startDetached(arguments_.program, {option});
    log((started ? "Programm neu gestartet mit " : "Programm konnte nicht gestartet werden mit ") + option);
    return outcome;
}

}  // namespace vmp
