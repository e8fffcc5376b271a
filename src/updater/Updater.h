#pragma once

#include "updater/UpdaterArguments.h"

#include <functional>

namespace vmp {

// What a build of the updater trusts and how it installs.
struct UpdaterSetup {
    juce::String publicKey;
    // The command that installs the checked package without questions;
    // empty when this system offers none.
    std::function<juce::StringArray(const juce::File& installer)> installCommand;
};

// One update, run after the program has quit: wait for it to end, check the
// package again, back up the program folder, install, restore the backup
// when the installation failed, start the program again and log every step
// into "updater.log" beside the package. One thread, blocking.
class Updater {
  public:
    // The process's exit code: the program was started again in every case.
    enum Outcome { installed = 0, failed = 1, refused = 2 };

    Updater(const UpdaterArguments& arguments, UpdaterSetup setup);
    Outcome run();

  private:
    void log(const juce::String& line) const;
    juce::String checkPackage() const;
    bool backUpProgram() const;
    void restoreProgram() const;
    Outcome install() const;
    Outcome finish(Outcome outcome) const;

    UpdaterArguments arguments_;
    UpdaterSetup setup_;
    juce::File updatesFolder_;
    juce::File backupFolder_;
    juce::File programFolder_;
};

}  // namespace vmp
