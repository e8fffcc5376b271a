/*
 * Finds the session bus from the environment or from the bus socket in the runtime folder, and
 * opens a private blocking connection to it; an empty address means there is no bus, and the
 * connection call then returns nullptr.
 */
#include "SessionBusAddress.h"

#include <gio/gio.h>
#include <unistd.h>

#include <cstdlib>

namespace vmp {

std::string sessionBusAddress() {
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address != nullptr && *address != 0)
        return address;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || *runtime == 0) return {};
    const std::string socket = std::string(runtime) + "/bus";
    if (access(socket.c_str(), F_OK) != 0) return {};
    // The path is escaped for D-Bus address syntax. The escaped copy is GLib memory, so it is
    // freed once copied into the result.
    gchar* escaped = g_dbus_address_escape_value(socket.c_str());
    const std::string address = std::string("unix:path=") + escaped;
    g_free(escaped);
    return address;
}

GObjectPtr<GDBusConnection> connectToSessionBus() {
    const auto address = sessionBusAddress();
    if (address.empty()) return nullptr;
    return GObjectPtr<GDBusConnection>(g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr));
}

}  // namespace vmp
