/*
 * Stands in for a desktop file manager on the bus. A FakeBusService serves the ShowItems method
 * under the org.freedesktop.FileManager1 name. The URIs from each call are appended to a list, and
 * shown() copies that list out under a mutex. The lock is needed because calls arrive on the
 * service's loop thread while the test reads from its own thread.
 */
#pragma once

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "tests/support/FakeBusService.h"

namespace vmp::test {

constexpr const char* kFileManagerXml = R"xml(
<node>
  <interface name="org.freedesktop.FileManager1">
    <method name="ShowItems">
      <arg name="uris" type="as" direction="in"/>
      <arg name="startup_id" type="s" direction="in"/>
    </method>
  </interface>
</node>)xml";

// A file manager that notes which items it was asked to show.
class FakeFileManager {
  public:
    FakeFileManager()
        : service_("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", kFileManagerXml,
                   [this](const std::string&, GVariant* parameters, GDBusMethodInvocation* call) {
                       // The handler ignores the method name, so any call is noted and then
                       // answered with an empty reply, which lets the caller's call complete.
                       note(parameters);
                       g_dbus_method_invocation_return_value(call, nullptr);
                   }) {}

    ::testing::AssertionResult start() { return service_.start(); }

    std::vector<std::string> shown() {
        const std::lock_guard lock(mutex_);
        return shown_;
    }

  private:
    void note(GVariant* parameters) {
        GVariantIter* uris = nullptr;
        const gchar* startup = nullptr;
        // "&s" borrows the startup id without copying it; the "as" array comes out as an iterator
        // that must be freed afterwards.
        g_variant_get(parameters, "(as&s)", &uris, &startup);
        const std::lock_guard lock(mutex_);
        const gchar* uri = nullptr;
        while (g_variant_iter_next(uris, "&s", &uri)) shown_.emplace_back(uri);
        g_variant_iter_free(uris);
    }

    // These are declared before service_, so they are destroyed after it, and the loop thread can
    // never call note() on a list that is already gone.
    std::mutex mutex_;
    std::vector<std::string> shown_;
    FakeBusService service_;
};

}  // namespace vmp::test
