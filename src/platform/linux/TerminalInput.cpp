/*
 * Reads one line from standard input, with echo turned off when the input is a terminal; the
 * prompt goes to standard error.
 */
#include "platform/TerminalInput.h"

#include <termios.h>
#include <unistd.h>

#include <iostream>

namespace vmp {

std::optional<std::string> readSecretLine(const std::string& prompt) {
    const bool terminal = isatty(STDIN_FILENO) != 0;
    termios saved{};
    if (terminal) {
        std::cerr << prompt << std::flush;
        tcgetattr(STDIN_FILENO, &saved);
        termios silent = saved;
        silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &silent);
    }
    std::string line;
    const bool read = static_cast<bool>(std::getline(std::cin, line));
    if (terminal) {
        // Echo comes back before the read result is checked, so end of input still restores the
        // terminal.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        std::cerr << "\n";
    }
    if (!read) return std::nullopt;
    return line;
}

}  // namespace vmp
