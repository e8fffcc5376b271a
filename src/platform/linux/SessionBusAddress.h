#pragma once

#include <gio/gio.h>

#include <string>

#include "GlibPointers.h"

namespace vmp {

// The user's session bus: the address the environment names, else the socket
// the user's service manager keeps in the runtime folder; "" when there is
// none. Never an autolaunched bus, which would outlive the program. Any thread.
std::string sessionBusAddress();

// A private, blocking connection to that bus for one short exchange; nullptr
// when there is no bus. Any thread.
GObjectPtr<GDBusConnection> connectToSessionBus();

}  // namespace vmp
