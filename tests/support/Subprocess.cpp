/*
 * Wraps fork, execvp and waitpid. start() forks a child that sends its standard output and error
 * to a file and execs the argument vector. isRunning() reaps the child without blocking and keeps
 * its wait status, waitForExit() polls isRunning(), and terminate() escalates from SIGTERM to
 * SIGKILL. pid_ is -1 whenever no child is known.
 */
#include "Subprocess.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

namespace vmp::test {

Subprocess::~Subprocess() {
    terminate();
}

bool Subprocess::start(const juce::StringArray& arguments, const juce::File& output) {
    // A second start while a child is still known is refused.
    if (pid_ > 0 || arguments.isEmpty()) return false;
    std::vector<char*> argv;
    // The argument vector is built before the fork. Its pointers point into the strings of
    // arguments, which outlive the exec.
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.toRawUTF8()));
    argv.push_back(nullptr);

    const juce::String target = output == juce::File() ? "/dev/null" : output.getFullPathName();
    const char* targetPath = target.toRawUTF8();

    status_ = -1;
    pid_ = fork();
    if (pid_ == 0) {
        // Nothing but system calls until exec. A test that crashes takes its
        // servers and recorders with it.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        const int fd = open(targetPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, STDOUT_FILENO);
        dup2(fd, STDERR_FILENO);
        execvp(argv[0], argv.data());
        // 127 marks a failed exec, as shells do for a command they cannot run.
        _exit(127);
    }
    return pid_ > 0;
}

bool Subprocess::isRunning() {
    if (pid_ <= 0) return false;
    const pid_t result = waitpid(pid_, &status_, WNOHANG);
    // waitpid returns 0 while the child runs; an interrupted wait also counts as still running.
    if (result == 0 || (result < 0 && errno == EINTR)) return true;
    if (result < 0) status_ = -1;
    // Once reaped, or when the wait fails, the pid is forgotten so that later calls never wait on
    // a reused pid.
    pid_ = -1;
    return false;
}

std::optional<int> Subprocess::waitForExit(int timeoutMs) {
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(timeoutMs);
    while (isRunning()) {
        if (juce::Time::getMillisecondCounter() >= deadline) return std::nullopt;
        juce::Thread::sleep(5);
    }
    // A child killed by a signal, or a status_ left at -1, gives -1.
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}

std::optional<int> Subprocess::terminate(int graceMs) {
    if (isRunning()) kill(pid_, SIGTERM);
    if (const auto code = waitForExit(graceMs)) return code;
    // Reached only when the child is still running after the grace period.
    kill(pid_, SIGKILL);
    waitForExit(graceMs);
    return std::nullopt;
}

}  // namespace vmp::test
