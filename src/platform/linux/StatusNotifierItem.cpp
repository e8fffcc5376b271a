/*
 * Serves the tray icon as a D-Bus object. The introspection XML declares the item's read-only
 * properties, its methods and its signals. The static vtable routes every incoming call and
 * property read to the item passed as user data. Property values are built fresh on each read,
 * except the icon pixmap, which setIcon rebuilds and keeps, then announces with NewIcon and
 * NewToolTip.
 */
#include "StatusNotifierItem.h"

namespace vmp {
namespace {

constexpr const char* kIntrospection = R"xml(
<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewIcon"/>
    <signal name="NewToolTip"/>
  </interface>
</node>)xml";

// a(iiay): one image, ARGB in network byte order; none for an inconsistent picture.
GVariant* pixmapVariant(const TrayIconPixels& icon) {
    GVariantBuilder images;
    g_variant_builder_init(&images, G_VARIANT_TYPE("a(iiay)"));
    // A zero or negative side gives zero pixels. An argb list of any length other than width times
    // height, such as 15 entries for a 4 by 4 icon, leaves the array empty.
    const auto pixels = static_cast<size_t>(icon.width > 0 && icon.height > 0 ? icon.width * icon.height : 0);
    if (pixels > 0 && icon.argb.size() == pixels) {
        std::vector<guint8> bytes;
        bytes.reserve(pixels * 4);
        for (const auto pixel : icon.argb)
            for (const int shift : {24, 16, 8, 0})
                bytes.push_back(static_cast<guint8>((pixel >> shift) & 0xffu));
        g_variant_builder_add(&images, "(ii@ay)", icon.width, icon.height,
                              g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, bytes.data(), bytes.size(), 1));
    }
    return g_variant_builder_end(&images);
}

}  // namespace

// There is no set-property handler, so every property is read-only to callers.
const GDBusInterfaceVTable StatusNotifierItem::kVtable{
    &StatusNotifierItem::handleMethod, &StatusNotifierItem::readProperty, nullptr, {}};

StatusNotifierItem::StatusNotifierItem(const juce::String& title, const char* menuPath)
    : title_(title),
      menuPath_(menuPath),
      iconPixmap_(g_variant_ref_sink(pixmapVariant({}))),
      object_(kIntrospection, kObjectPath, kVtable, this) {}

void StatusNotifierItem::setIcon(const TrayIconPixels& icon, const juce::String& tooltip) {
    iconPixmap_.reset(g_variant_ref_sink(pixmapVariant(icon)));
    tooltip_ = tooltip;
    object_.emitSignal("NewIcon", nullptr);
    object_.emitSignal("NewToolTip", nullptr);
}

void StatusNotifierItem::handleMethod(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                      const gchar* method, GVariant*, GDBusMethodInvocation* invocation,
                                      gpointer self) {
    auto& item = *static_cast<StatusNotifierItem*>(self);
    // The menu opens from the Menu property; middle click and the wheel do nothing.
    if (g_strcmp0(method, "Activate") == 0 && item.onActivate) item.onActivate();
    // Every method, handled or not, gets an empty reply, so the caller is never left without an
    // answer.
    g_dbus_method_invocation_return_value(invocation, nullptr);
}

GVariant* StatusNotifierItem::readProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                           const gchar* property, GError** error, gpointer self) {
    GVariant* value = static_cast<StatusNotifierItem*>(self)->property(property);
    // Names outside the list become an UnknownProperty error for the caller.
    if (value == nullptr)
        g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "No property %s", property);
    return value;
}

GVariant* StatusNotifierItem::property(const juce::String& name) const {
    if (name == "Category") return g_variant_new_string("ApplicationStatus");
    if (name == "Id" || name == "Title") return g_variant_new_string(title_.toRawUTF8());
    if (name == "Status") return g_variant_new_string("Active");
    if (name == "WindowId") return g_variant_new_int32(0);
    if (name == "IconName") return g_variant_new_string("");
    // GDBus takes ownership of the returned reference, so the kept pixmap is handed out with an
    // extra one.
    if (name == "IconPixmap") return g_variant_ref(iconPixmap_.get());
    if (name == "ToolTip")
        return g_variant_new("(s@a(iiay)ss)", "", pixmapVariant({}), tooltip_.toRawUTF8(), "");
    if (name == "ItemIsMenu") return g_variant_new_boolean(FALSE);
    if (name == "Menu") return g_variant_new_object_path(menuPath_);
    return nullptr;
}

}  // namespace vmp
