#pragma once

#include <juce_core/juce_core.h>

#include <functional>

#include "ExportedDbusObject.h"
#include "GlibPointers.h"
#include "platform/TrayHost.h"

namespace vmp {

// The icon itself: org.kde.StatusNotifierItem at /StatusNotifierItem, with
// its menu at another object path of the same connection. Loop thread only.
class StatusNotifierItem {
  public:
    static constexpr const char* kObjectPath = "/StatusNotifierItem";

    StatusNotifierItem(const juce::String& title, const char* menuPath);

    bool exportOn(GDBusConnection* connection) { return object_.exportOn(connection); }
    void unexport() { object_.unexport(); }

    // Tells the panel when exported.
    void setIcon(const TrayIconPixels& icon, const juce::String& tooltip);

    // The panel's left click.
    std::function<void()> onActivate;

  private:
    static const GDBusInterfaceVTable kVtable;

    static void handleMethod(GDBusConnection*, const gchar* sender, const gchar* path, const gchar* interface,
                             const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                             gpointer self);
    static GVariant* readProperty(GDBusConnection*, const gchar* sender, const gchar* path,
                                  const gchar* interface, const gchar* property, GError** error,
                                  gpointer self);
    GVariant* property(const juce::String& name) const;

    const juce::String title_;
    const char* const menuPath_;
    juce::String tooltip_;
    GVariantPtr iconPixmap_;
    ExportedDbusObject object_;
};

}  // namespace vmp
