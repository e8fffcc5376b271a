#include "WindowsHeaders.h"

#include "platform/TerminalInput.h"

#include <iostream>

namespace vmp {

// Reads one line from standard input and hides the typing when the input is a console. The prompt
// goes to stderr, echo is switched off, and the saved mode is restored even when reading fails.
// Piped input gets no prompt. A trailing carriage return is removed, and end of input gives
// nullopt.
std::optional<std::string> readSecretLine(const std::string& prompt) {
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    const bool console = GetConsoleMode(input, &mode) != 0;
    if (console) {
        std::cerr << prompt << std::flush;
        SetConsoleMode(input, mode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
    }
    std::string line;
    const bool read = static_cast<bool>(std::getline(std::cin, line));
    if (console) {
        SetConsoleMode(input, mode);
        std::cerr << "\n";
    }
    if (!read) return std::nullopt;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

}  // namespace vmp
