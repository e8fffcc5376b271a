#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "DbusMenuExporter.h"
#include "GlibLoopThread.h"
#include "GlibPointers.h"
#include "StatusNotifierItem.h"
#include "platform/TrayHost.h"

namespace vmp {

// The tray icon for today's Linux panels: a StatusNotifierItem with its menu
// over D-Bus, registered with the panel's org.kde.StatusNotifierWatcher. The
// bus is served on a GLib thread of its own; whatever the program handed in
// (onActivate, buildMenu, item actions) runs on the message thread. Without a
// session bus the tray exists but is never available.
class StatusNotifierTray final : public TrayHost {
  public:
    explicit StatusNotifierTray(const juce::String& applicationName);
    // Message thread. Never waits for the message thread, so a menu the
    // panel is still waiting for cannot hold it up.
    ~StatusNotifierTray() override;

    bool isAvailable() const override { return available_; }
    void setIcon(const TrayIconPixels& icon, const juce::String& tooltip) override;

  private:
    // Loop thread.
    void connect();
    static void connected(GObject*, GAsyncResult* result, gpointer self);
    void publish(GDBusConnection* connection);
    static void nameAcquired(GDBusConnection* connection, const gchar* name, gpointer self);
    static void watcherAppeared(GDBusConnection*, const gchar* name, const gchar* owner, gpointer self);
    static void watcherVanished(GDBusConnection*, const gchar* name, gpointer self);
    static void watcherSignal(GDBusConnection*, const gchar* sender, const gchar* path,
                              const gchar* interface, const gchar* member, GVariant* parameters,
                              gpointer self);
    void refreshAvailability();
    static void hostStateRead(GObject* connection, GAsyncResult* result, gpointer self);
    void withdraw();

    // Any thread: runs the job on the message thread unless the tray is gone by then.
    void onMessageThread(std::function<void()> job);
    void buildMenuFor(DbusMenuExporter::MenuReady ready);

    const std::string busName_;
    StatusNotifierItem item_;
    DbusMenuExporter menu_;
    const GObjectPtr<GCancellable> cancellable_;
    GObjectPtr<GDBusConnection> connection_;
    guint watcherSignals_ = 0;
    guint nameOwner_ = 0;
    guint watcherWatch_ = 0;
    bool watcherPresent_ = false;
    std::atomic<bool> available_{false};
    // Read and cleared on the message thread only.
    const std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    GlibLoopThread loop_;  // last: its thread stops before the members it uses go
};

}  // namespace vmp
