#pragma once

#include <gio/gio.h>

#include <memory>

namespace vmp {

// Owning pointers for GLib's reference-counted types.
struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GVariantUnref {
    void operator()(GVariant* value) const { g_variant_unref(value); }
};
using GVariantPtr = std::unique_ptr<GVariant, GVariantUnref>;

// A D-Bus method call answered later, possibly from another thread; when the
// last copy goes unanswered the caller gets no reply (its own timeout).
using PendingCall = std::shared_ptr<GDBusMethodInvocation>;

inline PendingCall keepCall(GDBusMethodInvocation* invocation) {
    return PendingCall(invocation, GObjectUnref());
}

// Answers once; value is a floating reference or nullptr for no result.
inline void answer(const PendingCall& call, GVariant* value) {
    g_dbus_method_invocation_return_value(G_DBUS_METHOD_INVOCATION(g_object_ref(call.get())), value);
}

}  // namespace vmp
