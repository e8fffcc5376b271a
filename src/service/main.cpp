/*
 * Forwards the arguments after the program name, and the standard streams, to runServiceCommand.
 */
#include "service/ServiceCommands.h"

#include <iostream>

int main(int argc, char** argv) {
    return vmp::service::runServiceCommand({argv + 1, argv + argc}, std::cin, std::cout, std::cerr);
}
