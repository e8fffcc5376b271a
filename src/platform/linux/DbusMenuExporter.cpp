/*
 * Serves the tray menu on D-Bus through the dbusmenu interface. handleMethod keeps each invocation
 * as a PendingCall and dispatches it by name to a member, while readProperty answers the fixed
 * properties. Menus are fetched through requestMenu. rebuild installs the result as a new
 * DbusMenuLayout, raises revision_, emits LayoutUpdated and only then sends the deferred reply.
 * Clicks are mapped back through layout_ to the item's action, which runs through runAction.
 * layout_, built_ and revision_ are shared by all handlers.
 */
#include "DbusMenuExporter.h"

#include <cstring>

namespace vmp {
namespace {

// The argument signatures here must match the formats the handlers pass to g_variant_get and
// g_variant_new.
constexpr const char* kIntrospection = R"xml(
<node>
  <interface name="com.canonical.dbusmenu">
    <property name="Version" type="u" access="read"/>
    <property name="TextDirection" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <method name="GetLayout">
      <arg name="parentId" type="i" direction="in"/>
      <arg name="recursionDepth" type="i" direction="in"/>
      <arg name="propertyNames" type="as" direction="in"/>
      <arg name="revision" type="u" direction="out"/>
      <arg name="layout" type="(ia{sv}av)" direction="out"/>
    </method>
    <method name="GetGroupProperties">
      <arg name="ids" type="ai" direction="in"/>
      <arg name="propertyNames" type="as" direction="in"/>
      <arg name="properties" type="a(ia{sv})" direction="out"/>
    </method>
    <method name="Event">
      <arg name="id" type="i" direction="in"/>
      <arg name="eventId" type="s" direction="in"/>
      <arg name="data" type="v" direction="in"/>
      <arg name="timestamp" type="u" direction="in"/>
    </method>
    <method name="EventGroup">
      <arg name="events" type="a(isvu)" direction="in"/>
      <arg name="idErrors" type="ai" direction="out"/>
    </method>
    <method name="AboutToShow">
      <arg name="id" type="i" direction="in"/>
      <arg name="needUpdate" type="b" direction="out"/>
    </method>
    <method name="AboutToShowGroup">
      <arg name="ids" type="ai" direction="in"/>
      <arg name="updatesNeeded" type="ai" direction="out"/>
      <arg name="idErrors" type="ai" direction="out"/>
    </method>
    <signal name="LayoutUpdated">
      <arg name="revision" type="u"/>
      <arg name="parent" type="i"/>
    </signal>
  </interface>
</node>)xml";

constexpr guint32 kProtocolVersion = 3;

// The "&s" strings point into the variant's data, so callers read them before unreffing it.
DbusMenuLayout::PropertyNames propertyNames(GVariant* strings) {
    DbusMenuLayout::PropertyNames names;
    GVariantIter iterator;
    g_variant_iter_init(&iterator, strings);
    const gchar* name = nullptr;
    while (g_variant_iter_next(&iterator, "&s", &name)) names.insert(name);
    return names;
}

// The array points into the variant's data and is copied out before the caller unrefs it.
std::vector<int> ids(GVariant* array) {
    gsize count = 0;
    const auto* values = static_cast<const gint32*>(g_variant_get_fixed_array(array, &count, sizeof(gint32)));
    return std::vector<int>(values, values + count);
}

GVariant* idArray(const std::vector<int>& values) {
    return g_variant_new_fixed_array(G_VARIANT_TYPE_INT32, values.data(), values.size(), sizeof(gint32));
}

// Returning an error consumes a reference to the invocation, so one is added here and the
// PendingCall keeps its own.
void unknownItem(const PendingCall& call, int id) {
    g_dbus_method_invocation_return_error(G_DBUS_METHOD_INVOCATION(g_object_ref(call.get())), G_DBUS_ERROR,
                                          G_DBUS_ERROR_INVALID_ARGS, "No menu item %d", id);
}

}  // namespace

// There is no property setter, so every property is read-only.
const GDBusInterfaceVTable DbusMenuExporter::kVtable{
    &DbusMenuExporter::handleMethod, &DbusMenuExporter::readProperty, nullptr, {}};

DbusMenuExporter::DbusMenuExporter() : object_(kIntrospection, kObjectPath, kVtable, this) {}

void DbusMenuExporter::handleMethod(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                    const gchar* method, GVariant* parameters,
                                    GDBusMethodInvocation* invocation, gpointer self) {
    using Handler = void (DbusMenuExporter::*)(GVariant*, const PendingCall&);
    static const std::pair<const char*, Handler> handlers[] = {
        {"GetLayout", &DbusMenuExporter::getLayout},
        {"GetGroupProperties", &DbusMenuExporter::getGroupProperties},
        {"Event", &DbusMenuExporter::event},
        {"EventGroup", &DbusMenuExporter::eventGroup},
        {"AboutToShow", &DbusMenuExporter::aboutToShow},
        {"AboutToShowGroup", &DbusMenuExporter::aboutToShowGroup}};
    // The call is kept so a reply can still be sent after a rebuild's menu request completes.
    const PendingCall call = keepCall(invocation);
    for (const auto& [name, handler] : handlers)
        if (std::strcmp(method, name) == 0)
            (static_cast<DbusMenuExporter*>(self)->*handler)(parameters, call);
}

GVariant* DbusMenuExporter::readProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                         const gchar* property, GError** error, gpointer) {
    if (std::strcmp(property, "Version") == 0) return g_variant_new_uint32(kProtocolVersion);
    if (std::strcmp(property, "TextDirection") == 0) return g_variant_new_string("ltr");
    if (std::strcmp(property, "Status") == 0) return g_variant_new_string("normal");
    g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "No property %s", property);
    return nullptr;
}

// Panels that never announce the menu get it built on their first look.
void DbusMenuExporter::getLayout(GVariant* parameters, const PendingCall& call) {
    gint32 parent = 0;
    gint32 depth = 0;
    GVariant* names = nullptr;
    g_variant_get(parameters, "(ii@as)", &parent, &depth, &names);
    // The check runs when the reply is sent, against the layout installed by then.
    auto reply = [this, call, parent, depth, wanted = propertyNames(names)] {
        if (!layout_.contains(parent)) return unknownItem(call, parent);
        answer(call, g_variant_new("(u@(ia{sv}av))", revision_, layout_.layout(parent, depth, wanted)));
    };
    g_variant_unref(names);
    // A first GetLayout(0, …) before any menu was built fetches the menu and then answers. Any
    // other request is answered from the current layout.
    if (!built_ && parent == 0)
        rebuild(std::move(reply));
    else
        reply();
}

void DbusMenuExporter::getGroupProperties(GVariant* parameters, const PendingCall& call) {
    GVariant* idsVariant = nullptr;
    GVariant* namesVariant = nullptr;
    g_variant_get(parameters, "(@ai@as)", &idsVariant, &namesVariant);
    auto requested = ids(idsVariant);
    const auto wanted = propertyNames(namesVariant);
    g_variant_unref(idsVariant);
    g_variant_unref(namesVariant);
    // An empty id list asks for every item, taken here as ids 0 up to size - 1.
    if (requested.empty())
        for (int id = 0; id < layout_.size(); ++id) requested.push_back(id);
    GVariantBuilder result;
    g_variant_builder_init(&result, G_VARIANT_TYPE("a(ia{sv})"));
    // Unknown ids are left out of the answer without raising an error.
    for (const int id : requested)
        if (layout_.contains(id))
            g_variant_builder_add(&result, "(i@a{sv})", id, layout_.properties(id, wanted));
    answer(call, g_variant_new("(@a(ia{sv}))", g_variant_builder_end(&result)));
}

void DbusMenuExporter::event(GVariant* parameters, const PendingCall& call) {
    gint32 id = 0;
    const gchar* eventId = nullptr;
    // The event's data and timestamp are not used.
    g_variant_get(parameters, "(i&svu)", &id, &eventId, nullptr, nullptr);
    if (click(id, eventId))
        answer(call, nullptr);
    else
        unknownItem(call, id);
}

void DbusMenuExporter::eventGroup(GVariant* parameters, const PendingCall& call) {
    GVariantIter* events = nullptr;
    g_variant_get(parameters, "(a(isvu))", &events);
    std::vector<int> errors;
    gint32 id = 0;
    const gchar* eventId = nullptr;
    while (g_variant_iter_next(events, "(i&svu)", &id, &eventId, nullptr, nullptr))
        if (!click(id, eventId)) errors.push_back(id);
    g_variant_iter_free(events);
    answer(call, g_variant_new("(@ai)", idArray(errors)));
}

// Any event on an existing item counts as handled, but only "clicked" runs the action, and only
// when the item has one and runAction is set.
bool DbusMenuExporter::click(int id, const char* eventId) {
    if (!layout_.contains(id)) return false;
    const auto& action = layout_.actionOf(id);
    if (std::strcmp(eventId, "clicked") == 0 && action && runAction) runAction(action);
    return true;
}

// Only the root's announcement rebuilds: sub-menus come with it.
void DbusMenuExporter::aboutToShow(GVariant* parameters, const PendingCall& call) {
    gint32 id = 0;
    g_variant_get(parameters, "(i)", &id);
    if (id == 0)
        rebuild([call] { answer(call, g_variant_new("(b)", TRUE)); });
    else if (layout_.contains(id))
        answer(call, g_variant_new("(b)", FALSE));
    else
        unknownItem(call, id);
}

void DbusMenuExporter::aboutToShowGroup(GVariant* parameters, const PendingCall& call) {
    GVariant* idsVariant = nullptr;
    g_variant_get(parameters, "(@ai)", &idsVariant);
    const auto requested = ids(idsVariant);
    g_variant_unref(idsVariant);
    std::vector<int> errors;
    bool root = false;
    for (const int id : requested) {
        if (!layout_.contains(id)) errors.push_back(id);
        root = root || id == 0;
    }
    // Without the root among the ids nothing is rebuilt, and only unknown ids are reported back.
    if (!root) return answer(call, g_variant_new("(@ai@ai)", idArray({}), idArray(errors)));
    // After the rebuild, the root (id 0) is reported as needing an update.
    rebuild([call, errors] { answer(call, g_variant_new("(@ai@ai)", idArray({0}), idArray(errors))); });
}

// The reply in then is sent only after install, so it describes the new layout.
void DbusMenuExporter::rebuild(std::function<void()> then) {
    requestMenu([this, then = std::move(then)](const std::vector<TrayMenuItem>& items) {
        install(items);
        then();
    });
}

void DbusMenuExporter::install(const std::vector<TrayMenuItem>& items) {
    layout_ = DbusMenuLayout(items);
    built_ = true;
    // The revision is raised before the signal, so the signal and later replies carry the same new
    // number. Parent 0 says the whole tree changed.
    ++revision_;
    object_.emitSignal("LayoutUpdated", g_variant_new("(ui)", revision_, 0));
}

}  // namespace vmp
