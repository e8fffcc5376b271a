#include <iostream>

#include "cli/CliCommands.h"
#include "i18n/Translation.h"

int main(int argc, char** argv) {
    // A shell has no stored language setting: messages follow the system's.
    vmp::setLanguage(vmp::systemDefaultLanguage());
    std::vector<std::string> args(argv + 1, argv + argc);
    return vmp::cli::runCli(args, std::cout, std::cerr);
}
