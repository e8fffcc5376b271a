#pragma once

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/linux/ExportedDbusObject.h"
#include "platform/linux/GlibLoopThread.h"

namespace vmp::test {

// The other side of the bus, played by a test (a panel's watcher, a portal):
// one object under one well-known name, served on a GLib thread of its own.
// Created, started and destroyed on the test thread.
class FakeBusService {
  public:
    // Loop thread. Answers the call, or keeps a reference to answer later.
    using MethodHandler =
        std::function<void(const std::string& method, GVariant* parameters, GDBusMethodInvocation* call)>;
    // Loop thread. A floating value, or nullptr for an unknown property.
    using PropertyReader = std::function<GVariant*(const std::string& property)>;

    FakeBusService(std::string name, const char* path, const char* introspectionXml, MethodHandler methods,
                   PropertyReader properties = {})
        : name_(std::move(name)),
          methods_(std::move(methods)),
          properties_(std::move(properties)),
          object_(introspectionXml, path, kVtable, this) {}

    // Leaves the bus: the name vanishes.
    ~FakeBusService() {
        loop_.runAndWait([this] {
            object_.unexport();
            if (connection_ != nullptr) g_dbus_connection_close_sync(connection_, nullptr, nullptr);
        });
        if (connection_ != nullptr) g_object_unref(connection_);
    }

    FakeBusService(const FakeBusService&) = delete;
    FakeBusService& operator=(const FakeBusService&) = delete;

    // Connects to the session bus, exports the object and takes the name.
    ::testing::AssertionResult start() {
        GError* error = nullptr;
        connection_ = g_dbus_connection_new_for_address_sync(
            g_getenv("DBUS_SESSION_BUS_ADDRESS"),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        if (connection_ == nullptr) return failure("cannot connect", error);
        bool exported = false;
        loop_.runAndWait([this, &exported] { exported = object_.exportOn(connection_); });
        if (!exported) return ::testing::AssertionFailure() << "cannot export " << name_;
        GVariant* reply = g_dbus_connection_call_sync(
            connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "RequestName", g_variant_new("(su)", name_.c_str(), 4u /* do not queue */), G_VARIANT_TYPE("(u)"),
            G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
        if (reply == nullptr) return failure("cannot own " + name_, error);
        guint32 result = 0;
        g_variant_get(reply, "(u)", &result);
        g_variant_unref(reply);
        if (result != 1) return ::testing::AssertionFailure() << name_ << " is taken";
        return ::testing::AssertionSuccess();
    }

    // Any thread but the loop's.
    void emitSignal(const char* member, GVariant* parameters) {
        loop_.runAndWait([this, member, parameters] { object_.emitSignal(member, parameters); });
    }

    GDBusConnection* connection() const { return connection_; }
    GlibLoopThread& loop() { return loop_; }

  private:
    static ::testing::AssertionResult failure(const std::string& what, GError* error) {
        auto result = ::testing::AssertionFailure()
                      << what << ": " << (error != nullptr ? error->message : "");
        g_clear_error(&error);
        return result;
    }

    static void handleMethod(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                             GVariant* parameters, GDBusMethodInvocation* call, gpointer self) {
        static_cast<FakeBusService*>(self)->methods_(method, parameters, call);
    }

    static GVariant* readProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                  const gchar* property, GError** error, gpointer self) {
        auto& service = *static_cast<FakeBusService*>(self);
        GVariant* value = service.properties_ ? service.properties_(property) : nullptr;
        if (value == nullptr)
            g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "No property %s", property);
        return value;
    }

    static constexpr GDBusInterfaceVTable kVtable{
        &FakeBusService::handleMethod, &FakeBusService::readProperty, nullptr, {}};

    const std::string name_;
    const MethodHandler methods_;
    const PropertyReader properties_;
    GDBusConnection* connection_ = nullptr;
    ExportedDbusObject object_;
    GlibLoopThread loop_;  // last: stops first
};

}  // namespace vmp::test
