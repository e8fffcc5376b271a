#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace vmp::service::test {

// A program started from an argument vector (never a shell) without the
// framework: standard input from a text, output and errors into files the
// test reads. Ended by signal. Used from one thread.
class ChildProcess {
  public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // outputFile and errorFile receive standard output and errors.
    bool start(const std::vector<std::string>& arguments, const std::string& input,
               const std::string& outputFile, const std::string& errorFile);
    // The exit code (128 + signal when killed), or nothing after timeoutMs.
    std::optional<int> wait(int timeoutMs);
    // SIGTERM, then SIGKILL when the process has not ended after graceMs.
    std::optional<int> stop(int graceMs = 5000);
    // SIGKILL: the process gets no chance to tidy up.
    void kill();
    pid_t pid() const { return pid_; }

  private:
    pid_t pid_ = -1;
    std::optional<int> exitCode_;
};

struct CommandResult {
    int exitCode = -1;
    std::string output;
    std::string errors;
};

// Runs a program to its end (at most timeoutMs) and collects what it printed.
CommandResult runCommand(const std::vector<std::string>& arguments, const std::string& input = {},
                         int timeoutMs = 60000);
std::string readTextFile(const std::string& path);

// A folder under /tmp that is deleted with everything in it.
class TempFolder {
  public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

}  // namespace vmp::service::test
