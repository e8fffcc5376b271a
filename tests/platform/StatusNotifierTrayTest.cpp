/*
 * Tests the Linux tray host's StatusNotifierItem and dbusmenu interfaces on a private session bus
 * that each test starts. FakePanel takes the desktop's part: its fake watcher records item
 * registrations, reports whether a host is registered and emits host signals, and over the same
 * connection it records the signals the item sends. Calls from the panel's side run on a worker
 * thread while the test spins the message loop, because the tray answers some requests from the
 * message thread. The tests cover item properties, activation, menu layout and clicks, grouped
 * menu calls, availability as watchers, hosts or the bus come and go, and shutting down while a
 * menu request is still pending.
 */
#include "platform/TrayHost.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>

#include "platform/linux/GlibPointers.h"
#include "tests/support/FakeBusService.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/ScopedEnvironmentVariable.h"
#include "tests/support/TemporaryPath.h"

namespace vmp {
namespace {

// Object paths and interfaces under which the panel reaches the tray's item and its menu.
constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kMenuPath = "/MenuBar";
constexpr const char* kMenuInterface = "com.canonical.dbusmenu";
// The limit for each synchronous bus call made from the panel's side.
constexpr int kCallTimeoutMs = 5000;

// Introspection data for the fake watcher: one registration method, the host-registered property
// and the two host signals the tray reacts to.
constexpr const char* kWatcherXml = R"xml(
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <signal name="StatusNotifierHostRegistered"/>
    <signal name="StatusNotifierHostUnregistered"/>
  </interface>
</node>)xml";

// The desktop's panel: its watcher takes the items' registrations and says
// whether a host shows them; the panel reads and calls the items over the
// same connection and notes the signals they send.
class FakePanel {
  public:
    // The method handler and the property getter run on the fake service's loop thread, so the
    // recorded registrations are guarded by mutex_ and the host flag is atomic.
    explicit FakePanel(bool hostRegistered)
        : hostRegistered_(hostRegistered),
          watcher_(
              "org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher", kWatcherXml,
              [this](const std::string&, GVariant* parameters, GDBusMethodInvocation* call) {
                  const gchar* service = nullptr;
                  // "&s" borrows a pointer into parameters that is valid only during the handler;
                  // push_back copies it into a std::string.
                  g_variant_get(parameters, "(&s)", &service);
                  const std::lock_guard lock(mutex_);
                  registrations_.push_back(service);
                  // A null value answers the call with an empty reply.
                  g_dbus_method_invocation_return_value(call, nullptr);
              },
              [this](const std::string&) { return g_variant_new_boolean(hostRegistered_ ? TRUE : FALSE); }) {}

    ~FakePanel() {
        // Unsubscribes on the same loop thread that made the subscription, and only if start got
        // that far.
        if (subscription_ != 0)
            watcher_.loop().runAndWait(
                [this] { g_dbus_connection_signal_unsubscribe(connection(), subscription_); });
    }

    ::testing::AssertionResult start() {
        auto started = watcher_.start();
        if (started)
            watcher_.loop().runAndWait([this] {
                // Matches any sender and any member of the item interface at kItemPath, and passes
                // this FakePanel as the user data of itemSignal.
                subscription_ = g_dbus_connection_signal_subscribe(
                    connection(), nullptr, kItemInterface, nullptr, kItemPath, nullptr,
                    G_DBUS_SIGNAL_FLAGS_NONE, &FakePanel::itemSignal, this, nullptr);
            });
        return started;
    }

    void setHostRegistered(bool registered) {
        // The flag is stored before the signal goes out, so a tray that reads the property on
        // hearing the signal already sees the new value.
        hostRegistered_ = registered;
        watcher_.emitSignal(registered ? "StatusNotifierHostRegistered" : "StatusNotifierHostUnregistered",
                            nullptr);
    }

    // Returns a copy taken under the lock, since the loop thread may append at the same time.
    std::vector<std::string> registrations() const {
        const std::lock_guard lock(mutex_);
        return registrations_;
    }

    std::vector<std::string> itemSignals() const {
        const std::lock_guard lock(mutex_);
        return itemSignals_;
    }

    GDBusConnection* connection() const { return watcher_.connection(); }

  private:
    static void itemSignal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* member,
                           GVariant*, gpointer self) {
        // self is the FakePanel registered in start.
        auto& panel = *static_cast<FakePanel*>(self);
        const std::lock_guard lock(panel.mutex_);
        panel.itemSignals_.push_back(member);
    }

    std::atomic<bool> hostRegistered_;
    mutable std::mutex mutex_;
    std::vector<std::string> registrations_;
    std::vector<std::string> itemSignals_;
    guint subscription_ = 0;
    // Declared last, so it is built after the fields its handlers write and destroyed before them.
    test::FakeBusService watcher_;
};

// A menu entry as the panel received it, written as one line of an outline.
void describe(GVariant* layout, int level, juce::StringArray& lines, std::map<juce::String, int>& ids) {
    gint32 id = 0;
    GVariant* properties = nullptr;
    GVariant* children = nullptr;
    // The "@" formats return new references, which are released at the end.
    g_variant_get(layout, "(i@a{sv}@av)", &id, &properties, &children);
    const gchar* label = "";
    const gchar* type = "";
    const gchar* toggleType = "";
    const gchar* childrenDisplay = "";
    gboolean enabled = TRUE;
    gint32 toggleState = -1;
    g_variant_lookup(properties, "label", "&s", &label);
    g_variant_lookup(properties, "type", "&s", &type);
    g_variant_lookup(properties, "toggle-type", "&s", &toggleType);
    g_variant_lookup(properties, "toggle-state", "i", &toggleState);
    g_variant_lookup(properties, "children-display", "&s", &childrenDisplay);
    g_variant_lookup(properties, "enabled", "b", &enabled);
    // The root comes in with level -1 and is not printed, so its children start at indentation 0.
    if (level >= 0) {
        juce::String line = juce::String::repeatedString("  ", level) + juce::String::fromUTF8(label);
        // A separator has an empty label, so its line is just its indentation followed by "---".
        if (juce::String(type) == "separator") line += "---";
        if (!enabled) line += " (disabled)";
        // For example, a checkmark item labelled "Mute" with toggle-state 1 becomes "Mute [x]";
        // any other state gives "Mute [ ]".
        if (juce::String(toggleType) == "checkmark") line += toggleState == 1 ? " [x]" : " [ ]";
        if (juce::String(childrenDisplay) == "submenu") line += " >";
        lines.add(line);
        // Labels map to ids; a repeated label keeps the id of the last item that had it.
        ids[juce::String::fromUTF8(label)] = id;
    }
    GVariantIter iterator;
    g_variant_iter_init(&iterator, children);
    while (GVariant* child = g_variant_iter_next_value(&iterator)) {
        // Each child arrives wrapped in a variant and is unwrapped before recursing; both
        // references are released afterwards.
        GVariant* inner = g_variant_get_variant(child);
        describe(inner, level + 1, lines, ids);
        g_variant_unref(inner);
        g_variant_unref(child);
    }
    g_variant_unref(properties);
    g_variant_unref(children);
}

class StatusNotifierTray : public ::testing::Test {
  protected:
    void SetUp() override {
        // The tray posts work to the message thread, so the test thread takes that role before
        // anything runs.
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
        ASSERT_TRUE(bus_.start());
    }

    // A call from the panel's side. The message loop runs meanwhile, since
    // some answers wait for the message thread.
    static GVariantPtr call(GDBusConnection* connection, const std::string& service, const char* path,
                            const char* interface, const char* method, GVariant* parameters,
                            std::string* error = nullptr) {
        // The lambda captures by value, so the worker has its own copy of the service name; the
        // floating parameters are consumed by the call.
        auto reply = std::async(std::launch::async, [=] {
            GError* failure = nullptr;
            GVariant* result = g_dbus_connection_call_sync(
                connection, service.c_str(), path, interface, method, parameters, nullptr,
                G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &failure);
            // The error text is only copied when the caller asked for it; a failed call returns
            // null.
            if (failure != nullptr && error != nullptr) *error = failure->message;
            g_clear_error(&failure);
            return result;
        });
        // The spin limit is one second longer than the call timeout, so the call's own timeout
        // ends it first.
        test::runMessageLoopUntil(
            [&] { return reply.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; },
            kCallTimeoutMs + 1000);
        return GVariantPtr(reply.get());
    }

    static GVariantPtr itemProperty(FakePanel& panel, const std::string& service, const char* name) {
        const auto reply = call(panel.connection(), service, kItemPath, "org.freedesktop.DBus.Properties",
                                "Get", g_variant_new("(ss)", kItemInterface, name));
        // A failed call gives null, which the callers check for.
        if (reply == nullptr) return nullptr;
        GVariant* value = nullptr;
        g_variant_get(reply.get(), "(v)", &value);
        return GVariantPtr(value);
    }

    static juce::String itemText(FakePanel& panel, const std::string& service, const char* name) {
        const auto value = itemProperty(panel, service, name);
        // A missing or non-string value reads as "(none)", so a mismatch shows up clearly in
        // EXPECT_EQ.
        if (value == nullptr || !g_variant_is_of_type(value.get(), G_VARIANT_TYPE_STRING)) return "(none)";
        return juce::String::fromUTF8(g_variant_get_string(value.get(), nullptr));
    }

    // The outline of the menu from the root down, as the panel receives it.
    static juce::String menuOutline(FakePanel& panel, const std::string& service,
                                    std::map<juce::String, int>* ids = nullptr, guint32* revision = nullptr) {
        // Parent 0 with depth -1 asks for the whole tree, and an empty property list asks for all
        // properties.
        const auto reply = call(panel.connection(), service, kMenuPath, kMenuInterface, "GetLayout",
                                g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)));
        juce::StringArray lines;
        if (reply == nullptr) return "(no answer)";
        GVariant* layout = nullptr;
        guint32 shownRevision = 0;
        // The revision is handed back so tests can check that a rebuilt menu carries a higher one.
        g_variant_get(reply.get(), "(u@(ia{sv}av))", &shownRevision, &layout);
        std::map<juce::String, int> found;
        describe(layout, -1, lines, found);
        g_variant_unref(layout);
        if (ids != nullptr) *ids = found;
        if (revision != nullptr) *revision = shownRevision;
        return lines.joinIntoString("\n");
    }

    // The name the item registered with, once the watcher has heard of it.
    static std::string registeredItem(const FakePanel& panel, size_t registrations = 1) {
        test::runMessageLoopUntil([&] { return panel.registrations().size() >= registrations; });
        const auto all = panel.registrations();
        // Returns the newest registration once the requested number has arrived, or an empty
        // string if the wait ran out first.
        return all.size() >= registrations ? all.back() : std::string();
    }

    test::PrivateSessionBus bus_;
};

TEST_F(StatusNotifierTray, ThePanelReadsTitleIconAndTooltipAndHearsOfChanges) {
    FakePanel panel(true);
    ASSERT_TRUE(panel.start());
    auto tray = createTrayHost("Velmora Pro");
    ASSERT_NE(tray, nullptr);
    const auto tooltip = juce::String::fromUTF8("Velmora Pro – Verarbeitung aktiv");
    // A 2×2 icon given as four 32-bit ARGB pixels.
    tray->setIcon({2, 2, {0xff000000u, 0x80ff2010u, 0x00000000u, 0xffffffffu}}, tooltip);

    const auto service = registeredItem(panel);
    // The service name has to start with the item interface followed by this process's id.
    EXPECT_TRUE(
        juce::String(service).startsWith("org.kde.StatusNotifierItem-" + juce::String(getpid()) + "-"))
        << service;
    test::runMessageLoopUntil([&] { return tray->isAvailable(); });
    EXPECT_TRUE(tray->isAvailable());

    for (const auto& [name, expected] :
         {std::pair{"Title", "Velmora Pro"}, std::pair{"Id", "Velmora Pro"},
          std::pair{"Category", "ApplicationStatus"}, std::pair{"Status", "Active"}})
        EXPECT_EQ(itemText(panel, service, name), expected) << name;
    const auto menu = itemProperty(panel, service, "Menu");
    ASSERT_NE(menu, nullptr);
    EXPECT_STREQ(g_variant_get_string(menu.get(), nullptr), kMenuPath);
    const auto itemIsMenu = itemProperty(panel, service, "ItemIsMenu");
    ASSERT_NE(itemIsMenu, nullptr);
    // ItemIsMenu is false, so a primary click reaches the item as Activate, which the next test
    // sends.
    EXPECT_FALSE(g_variant_get_boolean(itemIsMenu.get()));

    // One image, ARGB in network byte order.
    const auto pixmap = itemProperty(panel, service, "IconPixmap");
    ASSERT_NE(pixmap, nullptr);
    ASSERT_EQ(g_variant_n_children(pixmap.get()), 1u);
    gint32 width = 0;
    gint32 height = 0;
    GVariant* bytes = nullptr;
    g_variant_get_child(pixmap.get(), 0, "(ii@ay)", &width, &height, &bytes);
    const GVariantPtr data(bytes);
    EXPECT_EQ(width, 2);
    EXPECT_EQ(height, 2);
    gsize size = 0;
    const auto* pixels = static_cast<const guint8*>(g_variant_get_fixed_array(data.get(), &size, 1));
    // Four pixels of four bytes each make 16 bytes.
    ASSERT_EQ(size, 16u);
    // Bytes 4 to 7 are the second pixel, 0x80ff2010, sent most significant byte first: alpha, red,
    // green, blue.
    EXPECT_EQ(std::vector<int>(pixels + 4, pixels + 8), (std::vector<int>{0x80, 0xff, 0x20, 0x10}));

    const auto tip = itemProperty(panel, service, "ToolTip");
    ASSERT_NE(tip, nullptr);
    const gchar* tipTitle = nullptr;
    // The tooltip is an icon name, pixmaps, a title and a text; only the title is read, and it is
    // borrowed from tip.
    g_variant_get(tip.get(), "(&s@a(iiay)&s&s)", nullptr, nullptr, &tipTitle, nullptr);
    EXPECT_EQ(juce::String::fromUTF8(tipTitle), tooltip);

    // A new icon is announced, and the panel then reads the new one.
    tray->setIcon({1, 1, {0xff00ff00u}}, "Neu");
    test::runMessageLoopUntil([&] { return panel.itemSignals().size() >= 2; });
    // Exactly two signals are expected, the icon signal before the tooltip signal.
    EXPECT_EQ(panel.itemSignals(), (std::vector<std::string>{"NewIcon", "NewToolTip"}));
    EXPECT_EQ(g_variant_n_children(itemProperty(panel, service, "IconPixmap").get()), 1u);
    const auto newTip = itemProperty(panel, service, "ToolTip");
    ASSERT_NE(newTip, nullptr);
    // tipTitle is borrowed again, this time from newTip, which outlives its use.
    g_variant_get(newTip.get(), "(&s@a(iiay)&s&s)", nullptr, nullptr, &tipTitle, nullptr);
    EXPECT_STREQ(tipTitle, "Neu");
}

TEST_F(StatusNotifierTray, ALeftClickRunsOnActivateOnTheMessageThread) {
    FakePanel panel(true);
    ASSERT_TRUE(panel.start());
    auto tray = createTrayHost("Velmora Pro");
    int activations = 0;
    bool onMessageThread = false;
    tray->onActivate = [&] {
        ++activations;
        onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
    };
    const auto service = registeredItem(panel);

    // A non-null reply only shows that the call was accepted; the callback can come later through
    // the message loop, which the wait below runs.
    EXPECT_NE(call(panel.connection(), service, kItemPath, kItemInterface, "Activate",
                   g_variant_new("(ii)", 10, 20)),
              nullptr);
    test::runMessageLoopUntil([&] { return activations > 0; });
    EXPECT_EQ(activations, 1);
    // The bus call arrives off the message thread, yet onActivate has to run on it.
    EXPECT_TRUE(onMessageThread);
}

TEST_F(StatusNotifierTray, TheMenuIsBuiltWhenThePanelOpensItAndItsItemsAct) {
    FakePanel panel(true);
    ASSERT_TRUE(panel.start());
    auto tray = createTrayHost("Velmora Pro");
    bool muted = true;
    int builds = 0;
    int quits = 0;
    bool builtOnMessageThread = true;
    // As the outline below shows, the third field makes an item show a checkmark and the fourth
    // ticks it.
    tray->buildMenu = [&] {
        ++builds;
        builtOnMessageThread =
            builtOnMessageThread && juce::MessageManager::getInstance()->isThisTheMessageThread();
        using Kind = TrayMenuItem::Kind;
        return std::vector<TrayMenuItem>{
            {Kind::Header, "Velmora Pro", false, false, {}, {}},
            {Kind::Action, juce::String::fromUTF8("Fenster öffnen"), false, false, [] {}, {}},
            {Kind::Separator, {}, false, false, {}, {}},
            {Kind::Action, "Mikrofon stumm", true, muted, [&muted, ticked = muted] { muted = !ticked; }, {}},
            {Kind::Action, juce::String::fromUTF8("Mithören"), true, false, [] {}, {}},
            {Kind::SubMenu,
             "Preset",
             false,
             false,
             {},
             {{Kind::Action, "Podcast_Warm", true, true, [] {}, {}},
              {Kind::Action, "Sprache", true, false, [] {}, {}}}},
            {Kind::Separator, {}, false, false, {}, {}},
            {Kind::Action, "Beenden", false, false, [&quits] { ++quits; }, {}}};
    };
    const auto service = registeredItem(panel);

    // A panel that looks without announcing gets the menu built for it.
    std::map<juce::String, int> ids;
    guint32 firstRevision = 0;
    // The single underscore in "Podcast_Warm" goes out doubled, as dbusmenu labels use a single
    // underscore to mark a mnemonic.
    EXPECT_EQ(menuOutline(panel, service, &ids, &firstRevision),
              juce::String::fromUTF8("Velmora Pro (disabled)\n"
                                     "Fenster öffnen\n"
                                     "---\n"
                                     "Mikrofon stumm [x]\n"
                                     "Mithören [ ]\n"
                                     "Preset >\n"
                                     "  Podcast__Warm [x]\n"
                                     "  Sprache [ ]\n"
                                     "---\n"
                                     "Beenden"));
    EXPECT_EQ(builds, 1);

    // Choosing an item runs its action on the message thread.
    for (const char* label : {"Mikrofon stumm", "Beenden"})
        EXPECT_NE(call(panel.connection(), service, kMenuPath, kMenuInterface, "Event",
                       g_variant_new("(isvu)", ids[label], "clicked", g_variant_new_int32(0), 0u)),
                  nullptr)
            << label;
    // Both actions run through the message loop, so the test spins it until both have taken
    // effect.
    test::runMessageLoopUntil([&] { return quits > 0 && !muted; });
    EXPECT_FALSE(muted);
    EXPECT_EQ(quits, 1);

    // Announcing the menu builds it afresh, with the ticks of that moment.
    const auto update =
        call(panel.connection(), service, kMenuPath, kMenuInterface, "AboutToShow", g_variant_new("(i)", 0));
    ASSERT_NE(update, nullptr);
    gboolean needUpdate = FALSE;
    g_variant_get(update.get(), "(b)", &needUpdate);
    EXPECT_TRUE(needUpdate);
    // The build already happened by the time AboutToShow answered, since the loop ran while the
    // call was waiting.
    EXPECT_EQ(builds, 2);
    guint32 secondRevision = 0;
    // The new tick reflects the click; a higher revision and an unchanged build count show that
    // GetLayout reused the menu built by AboutToShow.
    EXPECT_TRUE(menuOutline(panel, service, nullptr, &secondRevision).contains("\nMikrofon stumm [ ]\n"));
    EXPECT_GT(secondRevision, firstRevision);
    EXPECT_EQ(builds, 2);
    EXPECT_TRUE(builtOnMessageThread);

    // A panel may ask for a part of the menu and some of the properties only.
    const char* const labelOnly[] = {"label", nullptr};
    // Depth 0 from the Preset item returns that node without children, and the filter keeps only
    // its label.
    const auto part = call(panel.connection(), service, kMenuPath, kMenuInterface, "GetLayout",
                           g_variant_new("(ii^as)", ids["Preset"], 0, labelOnly));
    ASSERT_NE(part, nullptr);
    GVariant* properties = nullptr;
    GVariant* children = nullptr;
    g_variant_get(part.get(), "(u(i@a{sv}@av))", nullptr, nullptr, &properties, &children);
    const GVariantPtr ownedProperties(properties);
    const GVariantPtr ownedChildren(children);
    EXPECT_EQ(g_variant_n_children(properties), 1u);
    EXPECT_EQ(g_variant_n_children(children), 0u);
}

std::vector<int> intArray(GVariant* array) {
    gsize count = 0;
    // count comes back as a number of elements, not bytes, because the element size is given.
    const auto* values = static_cast<const gint32*>(g_variant_get_fixed_array(array, &count, sizeof(gint32)));
    return std::vector<int>(values, values + count);
}

GVariant* intArrayVariant(const std::vector<int>& values) {
    // The variant is floating, so the "@ai" in g_variant_new takes ownership of it.
    return g_variant_new_fixed_array(G_VARIANT_TYPE_INT32, values.data(), values.size(), sizeof(gint32));
}

// Panels built on libdbusmenu announce, click and read in groups; unknown items come back as errors.
TEST_F(StatusNotifierTray, PanelsThatAskInGroupsGetTheSameMenuAndActions) {
    FakePanel panel(true);
    ASSERT_TRUE(panel.start());
    auto tray = createTrayHost("Velmora Pro");
    int builds = 0;
    int opened = 0;
    tray->buildMenu = [&] {
        ++builds;
        return std::vector<TrayMenuItem>{{TrayMenuItem::Kind::Action,
                                          juce::String::fromUTF8("Fenster öffnen"),
                                          false,
                                          false,
                                          [&opened] { ++opened; },
                                          {}}};
    };
    const auto service = registeredItem(panel);
    constexpr int kUnknown = 999;

    // A known and an unknown id announced together: the known one is reported as needing an update
    // and the unknown one as an error.
    const auto announced = call(panel.connection(), service, kMenuPath, kMenuInterface, "AboutToShowGroup",
                                g_variant_new("(@ai)", intArrayVariant({0, kUnknown})));
    ASSERT_NE(announced, nullptr);
    GVariant* updates = nullptr;
    GVariant* errors = nullptr;
    g_variant_get(announced.get(), "(@ai@ai)", &updates, &errors);
    EXPECT_EQ(intArray(updates), std::vector<int>{0});
    EXPECT_EQ(intArray(errors), std::vector<int>{kUnknown});
    g_variant_unref(updates);
    g_variant_unref(errors);
    EXPECT_EQ(builds, 1);

    // No ids: every item.
    const char* const labelOnly[] = {"label", nullptr};
    // An empty id list asks for every item, which here is the root and its single action.
    const auto read = call(panel.connection(), service, kMenuPath, kMenuInterface, "GetGroupProperties",
                           g_variant_new("(@ai^as)", intArrayVariant({}), labelOnly));
    ASSERT_NE(read, nullptr);
    GVariant* items = nullptr;
    g_variant_get(read.get(), "(@a(ia{sv}))", &items);
    const GVariantPtr ownedItems(items);
    ASSERT_EQ(g_variant_n_children(items), 2u) << "the root and its one item";
    gint32 itemId = 0;
    GVariant* properties = nullptr;
    // Index 0 is the root, so index 1 is the action.
    g_variant_get_child(items, 1, "(i@a{sv})", &itemId, &properties);
    const GVariantPtr ownedProperties(properties);
    const gchar* label = nullptr;
    EXPECT_TRUE(g_variant_lookup(properties, "label", "&s", &label));
    EXPECT_EQ(juce::String::fromUTF8(label), juce::String::fromUTF8("Fenster öffnen"));

    GVariantBuilder events;
    g_variant_builder_init(&events, G_VARIANT_TYPE("a(isvu)"));
    // Clicks on the real item and on the unknown id go out in one group; only the unknown id may
    // come back as an error.
    for (const int id : {itemId, kUnknown})
        g_variant_builder_add(&events, "(isvu)", id, "clicked", g_variant_new_int32(0), 0u);
    const auto clicked = call(panel.connection(), service, kMenuPath, kMenuInterface, "EventGroup",
                              g_variant_new("(@a(isvu))", g_variant_builder_end(&events)));
    ASSERT_NE(clicked, nullptr);
    GVariant* clickErrors = nullptr;
    g_variant_get(clicked.get(), "(@ai)", &clickErrors);
    EXPECT_EQ(intArray(clickErrors), std::vector<int>{kUnknown});
    g_variant_unref(clickErrors);
    // The valid click still runs, even though the group had an error.
    test::runMessageLoopUntil([&] { return opened > 0; });
    EXPECT_EQ(opened, 1);
}

TEST_F(StatusNotifierTray, IsAvailableWhileAWatcherWithAHostIsThereAndRegistersAgainWithANewOne) {
    auto tray = createTrayHost("Velmora Pro");
    // The predicate never holds, so this only runs the loop for 300 ms, giving the tray time to
    // look for a watcher.
    test::runMessageLoopUntil([] { return false; }, 300);
    EXPECT_FALSE(tray->isAvailable()) << "no watcher";

    {
        // The panel lives only in this scope, so its watcher leaves the bus at the closing brace.
        FakePanel panel(false);
        ASSERT_TRUE(panel.start());
        // Waiting for the registration makes the check below a real test of a watcher that has no
        // host.
        registeredItem(panel);
        test::runMessageLoopUntil([] { return false; }, 300);
        EXPECT_FALSE(tray->isAvailable()) << "a watcher without a host";

        panel.setHostRegistered(true);
        test::runMessageLoopUntil([&] { return tray->isAvailable(); });
        EXPECT_TRUE(tray->isAvailable()) << "the host came";

        panel.setHostRegistered(false);
        test::runMessageLoopUntil([&] { return !tray->isAvailable(); });
        EXPECT_FALSE(tray->isAvailable()) << "the host went";
        // The host comes back before the scope ends, so the next change to unavailable can only
        // come from the watcher going away.
        panel.setHostRegistered(true);
        test::runMessageLoopUntil([&] { return tray->isAvailable(); });
    }
    test::runMessageLoopUntil([&] { return !tray->isAvailable(); });
    EXPECT_FALSE(tray->isAvailable()) << "the panel went";

    // A new watcher with a host: the tray has to register with it on its own.
    FakePanel restarted(true);
    ASSERT_TRUE(restarted.start());
    EXPECT_FALSE(registeredItem(restarted).empty()) << "not registered with the new watcher";
    test::runMessageLoopUntil([&] { return tray->isAvailable(); });
    EXPECT_TRUE(tray->isAvailable()) << "the panel came back";
}

TEST_F(StatusNotifierTray, WithoutASessionBusItIsNeverAvailable) {
    // An empty runtime directory leaves no session bus socket there to fall back on.
    const auto runtime = test::uniqueTemporaryPath("velmora-runtime");
    ASSERT_TRUE(runtime.createDirectory());
    bus_.stopDaemon();
    struct Case {
        const char* name;
        const char* address;
    };
    // The address of the daemon just stopped, so the first case points at a bus that no longer
    // answers.
    const auto deadAddress = bus_.address().toStdString();
    // One case names the dead bus and the other unsets the address entirely.
    for (const Case& c : {Case{"bus gone", deadAddress.c_str()}, Case{"no bus at all", nullptr}}) {
        const test::ScopedEnvironmentVariable address("DBUS_SESSION_BUS_ADDRESS", c.address);
        const test::ScopedEnvironmentVariable folder("XDG_RUNTIME_DIR",
                                                     runtime.getFullPathName().toRawUTF8());
        auto tray = createTrayHost("Velmora Pro");
        // Setting an icon without a bus must still work without making the tray available.
        tray->setIcon({1, 1, {0xffffffffu}}, "Velmora Pro");
        test::runMessageLoopUntil([] { return false; }, 200);
        EXPECT_FALSE(tray->isAvailable()) << c.name;
    }
    runtime.deleteRecursively();
}

TEST_F(StatusNotifierTray, ABusThatGoesAwayLeavesItUnavailable) {
    FakePanel panel(true);
    ASSERT_TRUE(panel.start());
    auto tray = createTrayHost("Velmora Pro");
    registeredItem(panel);
    test::runMessageLoopUntil([&] { return tray->isAvailable(); });
    ASSERT_TRUE(tray->isAvailable());

    // With the daemon gone the connection closes, and the tray must notice that without any panel
    // signal.
    bus_.stopDaemon();
    test::runMessageLoopUntil([&] { return !tray->isAvailable(); });
    EXPECT_FALSE(tray->isAvailable());
}

// The destructor runs on the message thread; the menu a panel waits for is
// built there too. Shutting down must not wait for it, nor build it later.
TEST_F(StatusNotifierTray, ShuttingDownWhileThePanelWaitsForTheMenuNeitherWaitsNorBuildsIt) {
    FakePanel panel(true);
    ASSERT_TRUE(panel.start());
    auto tray = createTrayHost("Velmora Pro");
    int builds = 0;
    tray->buildMenu = [&] {
        ++builds;
        return std::vector<TrayMenuItem>{};
    };
    const auto service = registeredItem(panel);

    // The menu request is sent from another thread while the message loop is not spun, so the
    // tray's build stays queued for the message thread.
    auto pending = std::async(std::launch::async, [&] {
        return GVariantPtr(g_dbus_connection_call_sync(
            panel.connection(), service.c_str(), kMenuPath, kMenuInterface, "AboutToShow",
            g_variant_new("(i)", 0), nullptr, G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, nullptr));
    });
    juce::Thread::sleep(300);  // the request reaches the tray; the message loop does not run

    const auto start = juce::Time::getMillisecondCounterHiRes();
    // Destroying the tray must return within a second although that request is still open.
    tray.reset();
    EXPECT_LT(juce::Time::getMillisecondCounterHiRes() - start, 1000.0);

    // Spinning the loop afterwards shows that the queued build was dropped rather than run late.
    test::runMessageLoopUntil([] { return false; }, 300);
    EXPECT_EQ(builds, 0);
    ASSERT_EQ(pending.wait_for(std::chrono::seconds(2)), std::future_status::ready)
        << "the panel still waits for an answer from an icon that has gone";
    // The panel receives an error rather than a menu, so the reply is null.
    EXPECT_EQ(pending.get(), nullptr);
}

}  // namespace
}  // namespace vmp
