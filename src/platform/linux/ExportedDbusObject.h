#pragma once

#include <gio/gio.h>

namespace vmp {

// One D-Bus interface served at one object path. Loop thread only: calls are
// served on the thread-default context of the thread that exports.
class ExportedDbusObject {
  public:
    // introspectionXml: one node with one interface. vtable and target (its
    // user data) outlive the object.
    ExportedDbusObject(const char* introspectionXml, const char* path, const GDBusInterfaceVTable& vtable,
                       void* target);
    ~ExportedDbusObject();
    ExportedDbusObject(const ExportedDbusObject&) = delete;
    ExportedDbusObject& operator=(const ExportedDbusObject&) = delete;

    bool exportOn(GDBusConnection* connection);
    void unexport();

    // Broadcasts one of the interface's signals; dropped while not exported.
    // parameters: a floating tuple or nullptr.
    void emitSignal(const char* member, GVariant* parameters) const;

  private:
    const char* interfaceName() const;

    GDBusNodeInfo* const node_;
    const char* const path_;
    const GDBusInterfaceVTable& vtable_;
    void* const target_;
    GDBusConnection* connection_ = nullptr;
    guint registration_ = 0;
};

}  // namespace vmp
