/*
 * Publishes the tray icon on the session bus from the GLib loop thread. The constructor posts
 * connect; the asynchronous connection leads to publish, which exports the item and menu and
 * claims a unique name. Gaining the name starts a watch on the panel's watcher. Each time the
 * watcher appears, the item registers and the host state is re-read into available_, the one value
 * other threads read. Panel calls reach the program through onMessageThread, guarded by alive_.
 */
#include "StatusNotifierTray.h"

#include <juce_events/juce_events.h>
#include <unistd.h>

#include "SessionBusAddress.h"

namespace vmp {
namespace {

constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
constexpr const char* kWatcherInterface = "org.kde.StatusNotifierWatcher";

// The name panels expect of an item; the counter keeps two icons of one process apart.
std::string uniqueBusName() {
    static std::atomic<int> counter{0};
    // The first tray of process 4321 is named org.kde.StatusNotifierItem-4321-1, and the second
    // ends in -4321-2.
    return "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
}

}  // namespace

StatusNotifierTray::StatusNotifierTray(const juce::String& applicationName)
    : busName_(uniqueBusName()),
      item_(applicationName, DbusMenuExporter::kObjectPath),
      cancellable_(g_cancellable_new()) {
    // The item calls this on the loop thread; the program's handler runs only on the message
    // thread.
    item_.onActivate = [this] {
        onMessageThread([this] {
            if (onActivate) onActivate();
        });
    };
    menu_.requestMenu = [this](DbusMenuExporter::MenuReady ready) { buildMenuFor(std::move(ready)); };
    menu_.runAction = [this](std::function<void()> action) { onMessageThread(std::move(action)); };
    loop_.post([this] { connect(); });
}

StatusNotifierTray::~StatusNotifierTray() {
    *alive_ = false;
    // The flag goes down first, so message-thread jobs still queued do nothing. The wait is for
    // the loop thread only.
    loop_.runAndWait([this] { withdraw(); });
}

void StatusNotifierTray::setIcon(const TrayIconPixels& icon, const juce::String& tooltip) {
    // Icon and tooltip are copied into the job, because the caller's values may be gone by the
    // time the loop thread runs it.
    loop_.post([this, icon, tooltip] { item_.setIcon(icon, tooltip); });
}

void StatusNotifierTray::onMessageThread(std::function<void()> job) {
    // The job owns a copy of the shared flag, so the check stays valid after the tray is
    // destroyed.
    juce::MessageManager::callAsync([alive = alive_, job = std::move(job)] {
        if (*alive) job();
    });
}

// The menu is built on the message thread and handed back to the loop; the
// panel's call is answered there, so no thread waits for another.
void StatusNotifierTray::buildMenuFor(DbusMenuExporter::MenuReady ready) {
    onMessageThread([this, ready = std::move(ready)] {
        auto items = buildMenu ? buildMenu() : std::vector<TrayMenuItem>();
        // The items are moved into the loop job, and ready is called there, on the thread that
        // holds the pending reply.
        loop_.post([ready, items = std::move(items)] { ready(items); });
    });
}

void StatusNotifierTray::connect() {
    const auto address = sessionBusAddress();
    // With no bus, nothing is published and available_ stays false.
    if (address.empty()) return;
    g_dbus_connection_new_for_address(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, cancellable_.get(), &StatusNotifierTray::connected, this);
}

void StatusNotifierTray::connected(GObject*, GAsyncResult* result, gpointer self) {
    // A failed or cancelled connection is dropped without a report, which leaves the tray
    // unavailable.
    if (GDBusConnection* connection = g_dbus_connection_new_for_address_finish(result, nullptr))
        static_cast<StatusNotifierTray*>(self)->publish(connection);
}

// The objects are there before the name, and the name before the watcher hears of it.
void StatusNotifierTray::publish(GDBusConnection* connection) {
    // The connection is stored before the cancel check, so one that arrives after withdraw is
    // still released with the tray.
    connection_.reset(connection);
    if (g_cancellable_is_cancelled(cancellable_.get())) return;  // withdrawn meanwhile
    // If either export fails, no name is taken, so no panel learns of the item.
    if (!item_.exportOn(connection) || !menu_.exportOn(connection)) return;
    watcherSignals_ = g_dbus_connection_signal_subscribe(connection, kWatcherName, kWatcherInterface, nullptr,
                                                         kWatcherPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                                                         &StatusNotifierTray::watcherSignal, this, nullptr);
    // With DO_NOT_QUEUE, the claim fails instead of waiting when the name is taken; no lost-name
    // handler is set.
    nameOwner_ =
        g_bus_own_name_on_connection(connection, busName_.c_str(), G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE,
                                     &StatusNotifierTray::nameAcquired, nullptr, this, nullptr);
}

void StatusNotifierTray::nameAcquired(GDBusConnection* connection, const gchar*, gpointer self) {
    auto& tray = *static_cast<StatusNotifierTray*>(self);
    // This guards against a second watch if the callback runs more than once.
    if (tray.watcherWatch_ != 0) return;
    tray.watcherWatch_ = g_bus_watch_name_on_connection(
        connection, kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE, &StatusNotifierTray::watcherAppeared,
        &StatusNotifierTray::watcherVanished, self, nullptr);
}

// Also when a restarted panel brings its watcher back.
void StatusNotifierTray::watcherAppeared(GDBusConnection*, const gchar*, const gchar*, gpointer self) {
    auto& tray = *static_cast<StatusNotifierTray*>(self);
    tray.watcherPresent_ = true;
    // Registration has no reply handler. The answer on availability comes from the host query that
    // follows.
    g_dbus_connection_call(tray.connection_.get(), kWatcherName, kWatcherPath, kWatcherInterface,
                           "RegisterStatusNotifierItem", g_variant_new("(s)", tray.busName_.c_str()), nullptr,
                           G_DBUS_CALL_FLAGS_NONE, -1, tray.cancellable_.get(), nullptr, nullptr);
    tray.refreshAvailability();
}

void StatusNotifierTray::watcherVanished(GDBusConnection*, const gchar*, gpointer self) {
    auto& tray = *static_cast<StatusNotifierTray*>(self);
    tray.watcherPresent_ = false;
    tray.available_ = false;
}

void StatusNotifierTray::watcherSignal(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                       const gchar* member, GVariant*, gpointer self) {
    if (g_strcmp0(member, "StatusNotifierHostRegistered") == 0 ||
        g_strcmp0(member, "StatusNotifierHostUnregistered") == 0)
        static_cast<StatusNotifierTray*>(self)->refreshAvailability();
}

void StatusNotifierTray::refreshAvailability() {
    g_dbus_connection_call(connection_.get(), kWatcherName, kWatcherPath, "org.freedesktop.DBus.Properties",
                           "Get", g_variant_new("(ss)", kWatcherInterface, "IsStatusNotifierHostRegistered"),
                           G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, -1, cancellable_.get(),
                           &StatusNotifierTray::hostStateRead, this);
}

void StatusNotifierTray::hostStateRead(GObject* connection, GAsyncResult* result, gpointer self) {
    GError* error = nullptr;
    const GVariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(connection), result, &error));
    if (error != nullptr) {
        // Cancelled means withdraw ran and the tray may be gone, so self is not touched. Other
        // errors fall through with no reply and mark the tray unavailable.
        const bool withdrawn = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
        g_error_free(error);
        if (withdrawn) return;
    }
    auto& tray = *static_cast<StatusNotifierTray*>(self);
    GVariant* value = nullptr;
    // The unpacked variant is a new reference, owned by state.
    if (reply != nullptr) g_variant_get(reply.get(), "(v)", &value);
    const GVariantPtr state(value);
    tray.available_ = tray.watcherPresent_ && state != nullptr &&
                      g_variant_is_of_type(state.get(), G_VARIANT_TYPE_BOOLEAN) &&
                      g_variant_get_boolean(state.get()) != FALSE;
}

// Closing first lets the bus drop the name and the watcher the item; the
// name owner and watcher then let go without another round trip.
void StatusNotifierTray::withdraw() {
    // Cancelling first makes every pending call and the connect fail with the cancelled error
    // before the objects go.
    g_cancellable_cancel(cancellable_.get());
    available_ = false;
    item_.unexport();
    menu_.unexport();
    if (connection_ != nullptr) g_dbus_connection_close_sync(connection_.get(), nullptr, nullptr);
    if (watcherSignals_ != 0) g_dbus_connection_signal_unsubscribe(connection_.get(), watcherSignals_);
    if (watcherWatch_ != 0) g_bus_unwatch_name(watcherWatch_);
    if (nameOwner_ != 0) g_bus_unown_name(nameOwner_);
    watcherSignals_ = watcherWatch_ = nameOwner_ = 0;
    connection_.reset();
}

std::unique_ptr<TrayHost> createTrayHost(const juce::String& applicationName) {
    return std::make_unique<StatusNotifierTray>(applicationName);
}

}  // namespace vmp
