#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>
#include <optional>

namespace vmp::test {

// A child process started from an argument vector (never a shell) that can be
// stopped by signal, which juce::ChildProcess cannot do. Its output goes to a
// file or nowhere. Used from one thread.
class Subprocess {
  public:
    Subprocess() = default;
    ~Subprocess();
    Subprocess(const Subprocess&) = delete;
    Subprocess& operator=(const Subprocess&) = delete;

    bool start(const juce::StringArray& arguments, const juce::File& output = {});
    bool isRunning();
    // The exit code, or nothing when the process is still running after timeoutMs.
    std::optional<int> waitForExit(int timeoutMs);
    // Asks the process to end (SIGTERM) and kills it when it has not after
    // graceMs; the exit code when it ended by itself.
    std::optional<int> terminate(int graceMs = 3000);

  private:
    pid_t pid_ = -1;
    int status_ = -1;  // "not exited normally" until a wait says otherwise
};

}  // namespace vmp::test
