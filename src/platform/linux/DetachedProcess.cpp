#include "platform/DetachedProcess.h"

#include <glib.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace vmp {
namespace {

// In the started program: away from the terminal's session, so closing the
// terminal the program was started from does not end an update half-way.
void leaveSession(gpointer) {
    setsid();
}

}  // namespace

// GLib reaps the program through an intermediate child, so it is adopted by
// the system and nothing is left behind when it ends.
bool startDetached(const juce::File& program, const juce::StringArray& arguments) {
    std::vector<std::string> words{program.getFullPathName().toStdString()};
    for (const auto& argument : arguments) words.push_back(argument.toStdString());
    std::vector<gchar*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const auto flags = static_cast<GSpawnFlags>(G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL);
    return g_spawn_async(nullptr, argv.data(), nullptr, flags, leaveSession, nullptr, nullptr, nullptr) !=
           FALSE;
}

juce::uint32 currentProcessId() {
    return static_cast<juce::uint32>(getpid());
}

bool waitForProcessToEnd(juce::uint32 processId, int timeoutMs) {
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(timeoutMs);
    for (;;) {
        // EPERM: the process exists but belongs to someone else.
        if (kill(static_cast<pid_t>(processId), 0) != 0 && errno == ESRCH) return true;
        if (juce::Time::getMillisecondCounter() >= end) return false;
        juce::Thread::sleep(100);
    }
}

}  // namespace vmp
