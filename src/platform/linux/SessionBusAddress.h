#pragma once

#include <string>

namespace vmp {

// The user's session bus: the address the environment names, else the socket
// the user's service manager keeps in the runtime folder; "" when there is
// none. Never an autolaunched bus, which would outlive the program. Any thread.
std::string sessionBusAddress();

}  // namespace vmp
