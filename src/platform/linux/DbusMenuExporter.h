#pragma once

#include <functional>
#include <vector>

#include "DbusMenuLayout.h"
#include "ExportedDbusObject.h"
#include "GlibPointers.h"
#include "platform/TrayHost.h"

namespace vmp {

// The tray menu over com.canonical.dbusmenu at /MenuBar. The panel announces
// the menu before it opens it (AboutToShow); the menu is then built afresh
// and the answer waits for it. Loop thread only.
class DbusMenuExporter {
  public:
    static constexpr const char* kObjectPath = "/MenuBar";
    using MenuReady = std::function<void(const std::vector<TrayMenuItem>&)>;

    DbusMenuExporter();

    bool exportOn(GDBusConnection* connection) { return object_.exportOn(connection); }
    void unexport() { object_.unexport(); }

    // Set before exporting. Asks for a fresh menu: ready is to be called on the loop thread with
    // it, or never (the call then goes unanswered).
    std::function<void(MenuReady ready)> requestMenu;
    // An item was clicked: its action, to be run where it belongs.
    std::function<void(std::function<void()> action)> runAction;

  private:
    static const GDBusInterfaceVTable kVtable;

    static void handleMethod(GDBusConnection*, const gchar* sender, const gchar* path, const gchar* interface,
                             const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                             gpointer self);
    static GVariant* readProperty(GDBusConnection*, const gchar* sender, const gchar* path,
                                  const gchar* interface, const gchar* property, GError** error,
                                  gpointer self);

    void getLayout(GVariant* parameters, const PendingCall& call);
    void getGroupProperties(GVariant* parameters, const PendingCall& call);
    void event(GVariant* parameters, const PendingCall& call);
    void eventGroup(GVariant* parameters, const PendingCall& call);
    void aboutToShow(GVariant* parameters, const PendingCall& call);
    void aboutToShowGroup(GVariant* parameters, const PendingCall& call);

    // Builds the menu afresh, then calls then().
    void rebuild(std::function<void()> then);
    void install(const std::vector<TrayMenuItem>& items);
    // Runs a click on the item; false for an unknown one.
    bool click(int id, const char* eventId);

    DbusMenuLayout layout_;
    guint32 revision_ = 0;
    bool built_ = false;
    ExportedDbusObject object_;
};

}  // namespace vmp
