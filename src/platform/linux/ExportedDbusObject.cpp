/*
 * Wraps one D-Bus interface, parsed from introspection XML, as an object that can be registered on
 * a connection, unregistered, and used to emit signals. The connection and registration id are
 * kept together: both are set only by a successful export and cleared by unexport.
 */
#include "ExportedDbusObject.h"

namespace vmp {

ExportedDbusObject::ExportedDbusObject(const char* introspectionXml, const char* path,
                                       const GDBusInterfaceVTable& vtable, void* target)
    : node_(g_dbus_node_info_new_for_xml(introspectionXml, nullptr)),
      path_(path),
      vtable_(vtable),
      target_(target) {
    g_assert(node_ != nullptr && node_->interfaces[0] != nullptr);
}

ExportedDbusObject::~ExportedDbusObject() {
    unexport();
    g_dbus_node_info_unref(node_);
}

bool ExportedDbusObject::exportOn(GDBusConnection* connection) {
    // Exporting again first drops any earlier registration, so there is at most one at a time.
    unexport();
    registration_ = g_dbus_connection_register_object(connection, path_, node_->interfaces[0], &vtable_,
                                                      target_, nullptr, nullptr);
    // The connection is kept only on success, so emitSignal drops signals after a failed export.
    if (registration_ != 0) connection_ = connection;
    return registration_ != 0;
}

void ExportedDbusObject::unexport() {
    if (registration_ != 0) g_dbus_connection_unregister_object(connection_, registration_);
    registration_ = 0;
    connection_ = nullptr;
}

const char* ExportedDbusObject::interfaceName() const {
    return node_->interfaces[0]->name;
}

void ExportedDbusObject::emitSignal(const char* member, GVariant* parameters) const {
    if (connection_ == nullptr) {
        // A floating value must still be consumed: sinking and then unreferencing frees it, just
        // as emitting it would.
        if (parameters != nullptr) g_variant_unref(g_variant_ref_sink(parameters));
        return;
    }
    g_dbus_connection_emit_signal(connection_, nullptr, path_, interfaceName(), member, parameters, nullptr);
}

}  // namespace vmp
