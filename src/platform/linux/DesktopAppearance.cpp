#include "platform/DesktopAppearance.h"

#include "GlibPointers.h"
#include "SessionBusAddress.h"

namespace vmp {
namespace {

// A portal being started by the bus may take this long; a hung one is not waited for longer.
constexpr int kPortalTimeoutMs = 1000;
constexpr guint32 kPreferDark = 1;

GVariantPtr readColourScheme(GDBusConnection* connection) {
    return GVariantPtr(g_dbus_connection_call_sync(
        connection, "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
        "org.freedesktop.portal.Settings", "Read",
        g_variant_new("(ss)", "org.freedesktop.appearance", "color-scheme"), G_VARIANT_TYPE("(v)"),
        G_DBUS_CALL_FLAGS_NONE, kPortalTimeoutMs, nullptr, nullptr));
}

}  // namespace

// The portal's Read wraps the value in a second variant; its successor ReadOne does not.
bool systemPrefersDarkTheme() {
    const auto connection = connectToSessionBus();
    if (connection == nullptr) return false;
    const auto reply = readColourScheme(connection.get());
    if (reply == nullptr) return false;
    GVariantPtr value(g_variant_get_child_value(reply.get(), 0));
    while (g_variant_is_of_type(value.get(), G_VARIANT_TYPE_VARIANT))
        value.reset(g_variant_get_variant(value.get()));
    return g_variant_is_of_type(value.get(), G_VARIANT_TYPE_UINT32) &&
           g_variant_get_uint32(value.get()) == kPreferDark;
}

}  // namespace vmp
