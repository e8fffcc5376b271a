/*
 * Runs gnome-keyring-daemon on a private session bus, with its data and runtime folders inside a
 * fresh temporary folder. start() first starts the bus, then creates the folders and points
 * XDG_DATA_HOME and XDG_RUNTIME_DIR at them through scoped variables. It then launches the daemon
 * through a shell that feeds it the password, and polls the bus until something owns the Secret
 * Service name. The destructor undoes this in reverse order.
 */
#include "SecretServiceKeyring.h"

#include <sys/stat.h>

#include "TemporaryPath.h"

namespace vmp::test {
namespace {

// Ten seconds for the daemon to claim the name on the bus.
constexpr int kStartTimeoutMs = 10000;

}  // namespace

SecretServiceKeyring::~SecretServiceKeyring() {
    // The daemon is stopped before the variables are restored and the folder is deleted, so it no
    // longer uses the folder when that goes.
    daemon_.terminate();
    runtimeDir_.reset();
    dataHome_.reset();
    // folder_ stays a default File until start() picks a path, so a keyring that never started
    // deletes nothing.
    if (folder_ != juce::File()) folder_.deleteRecursively();
}

::testing::AssertionResult SecretServiceKeyring::start() {
    // The bus comes first, because the daemon and the later dbus-send queries talk through it.
    if (auto started = bus_.start(); !started) return started;
    folder_ = uniqueTemporaryPath("velmora-keyring");
    const juce::File data = folder_.getChildFile("data");
    const juce::File runtime = folder_.getChildFile("run");
    if (!data.createDirectory() || !runtime.createDirectory() ||
        chmod(runtime.getFullPathName().toRawUTF8(), 0700) != 0)
        return ::testing::AssertionFailure() << "cannot make " << folder_.getFullPathName();
    dataHome_ = std::make_unique<ScopedEnvironmentVariable>("XDG_DATA_HOME", data.getFullPathName().toRawUTF8());
    runtimeDir_ =
        std::make_unique<ScopedEnvironmentVariable>("XDG_RUNTIME_DIR", runtime.getFullPathName().toRawUTF8());
    // The login password on standard input unlocks (and first creates) the login keyring.
    if (!daemon_.start({"/bin/sh", "-c",
                        "printf test | exec gnome-keyring-daemon --foreground --unlock --components=secrets"},
                       folder_.getChildFile("daemon.log")))
        return ::testing::AssertionFailure() << "gnome-keyring-daemon did not start";
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(kStartTimeoutMs);
    while (!ownsSecretsName()) {
        // A daemon that has already exited fails at once instead of waiting out the timeout, and
        // its log goes into the failure message.
        if (!daemon_.isRunning() || juce::Time::getMillisecondCounter() > deadline)
            return ::testing::AssertionFailure()
                   << "no Secret Service: " << folder_.getChildFile("daemon.log").loadFileAsString();
        juce::Thread::sleep(20);
    }
    return ::testing::AssertionSuccess();
}

bool SecretServiceKeyring::ownsSecretsName() const {
    juce::ChildProcess query;
    if (!query.start(juce::StringArray{"dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                                       "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
                                       "string:org.freedesktop.secrets"}))
        return false;
    // With --print-reply, dbus-send prints the reply as "boolean true" or "boolean false"; a
    // failed start or any other output counts as not owned.
    return query.readAllProcessOutput().contains("boolean true");
}

}  // namespace vmp::test
