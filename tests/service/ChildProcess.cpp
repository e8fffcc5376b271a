/*
 * Runs test programs without a shell or the framework. fork and execv start them, standard input
 * comes from a file written beside the output file, and standard output and errors go to files.
 * wait polls waitpid and keeps the exit code once reaped, which stop and kill rely on before they
 * send signals. runCommand combines this with a TempFolder for one finished run. TempFolder makes
 * a unique folder under /tmp and removes it with all its contents.
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace vmp::service::test {
namespace {

// Opens path and puts it in place of the descriptor target. If open fails, the target keeps what
// the child inherited.
void redirect(const std::string& path, int flags, int target) {
    const int fd = ::open(path.c_str(), flags, 0644);
    if (fd >= 0) {
        dup2(fd, target);
        close(fd);
    }
}

}  // namespace

// A file that cannot be opened reads as an empty string.
std::string readTextFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

ChildProcess::~ChildProcess() {
    stop();
}

bool ChildProcess::start(const std::vector<std::string>& arguments, const std::string& input,
                         const std::string& outputFile, const std::string& errorFile) {
    // The input goes through a file beside the output, because the child reads standard input from
    // a descriptor opened on that file.
    const std::string inputFile = outputFile + ".in";
    std::ofstream(inputFile, std::ios::binary) << input;
    std::vector<char*> argv;
    // argv points into arguments, which outlive the call. It is built before fork, so the child
    // only redirects and calls execv.
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives a crashed test
        redirect(inputFile, O_RDONLY, STDIN_FILENO);
        redirect(outputFile, O_WRONLY | O_CREAT | O_TRUNC, STDOUT_FILENO);
        redirect(errorFile, O_WRONLY | O_CREAT | O_TRUNC, STDERR_FILENO);
        // execv does not search PATH, so arguments[0] must be a path to the program.
        execv(argv[0], argv.data());
        // Reached only when execv fails. _exit skips the parent's destructors and atexit handlers
        // in the copy, and wait later reports 127.
        _exit(127);
    }
    // Clears the code of an earlier run, so wait reaps the new child. A failed fork leaves pid_ at
    // -1 and returns false.
    exitCode_.reset();
    return pid_ > 0;
}

// Polls every 5 ms without blocking. A timeout of 0 checks once. Once reaped, the code is cached,
// because the pid cannot be waited for again. Example: death by SIGKILL (9) gives 128 + 9 = 137.
std::optional<int> ChildProcess::wait(int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (pid_ > 0 && !exitCode_) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        if (std::chrono::steady_clock::now() > deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return exitCode_;
}

std::optional<int> ChildProcess::stop(int graceMs) {
    // With no child, or a child that has already ended, the cached code (possibly empty) is
    // returned and no signal is sent.
    if (pid_ <= 0 || wait(0)) return exitCode_;
    ::kill(pid_, SIGTERM);
    if (!wait(graceMs)) {
        ::kill(pid_, SIGKILL);
        // After SIGKILL it waits once more, and the result stays empty if the child still has not
        // been reaped.
        wait(graceMs);
    }
    return exitCode_;
}

void ChildProcess::kill() {
    if (pid_ <= 0 || wait(0)) return;
    ::kill(pid_, SIGKILL);
    wait(5000);
}

// Returns an exit code of -1 when the start fails or the run times out. stop ends a child that
// timed out before its files are read. The files are read before folder is destroyed, because
// locals are destroyed in reverse order.
CommandResult runCommand(const std::vector<std::string>& arguments, const std::string& input, int timeoutMs) {
    TempFolder folder;
    ChildProcess process;
    CommandResult result;
    if (!process.start(arguments, input, folder.file("out"), folder.file("err"))) return result;
    result.exitCode = process.wait(timeoutMs).value_or(-1);
    process.stop();
    result.output = readTextFile(folder.file("out"));
    result.errors = readTextFile(folder.file("err"));
    return result;
}

TempFolder::TempFolder() {
    std::string pattern = "/tmp/velmora-service-test-XXXXXX";
    // mkdtemp fills in the XXXXXX in pattern itself. On failure the path stays empty and the
    // destructor deletes nothing.
    path_ = mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
}

TempFolder::~TempFolder() {
    // The error_code form of remove_all reports failures instead of throwing, so the destructor
    // cannot throw.
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

}  // namespace vmp::service::test
