/*
 * Tests systemPrefersDarkTheme() against a fake settings portal served on a private session bus.
 * FakePortal answers Read calls for the appearance colour scheme on the bus service's loop thread.
 * It reads atomics that the test sets from its own thread, and can reply with a doubly or singly
 * wrapped variant or not reply at all. The fixture starts a fresh bus before each test. The cases
 * cover the scheme values, finding the bus socket through XDG_RUNTIME_DIR, and a missing bus, a
 * missing portal or a missing reply.
 */
#include "platform/DesktopAppearance.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "platform/linux/GlibPointers.h"
#include "tests/support/FakeBusService.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/ScopedEnvironmentVariable.h"
#include "tests/support/TemporaryPath.h"

namespace vmp {
namespace {

// Introspection data for the one method the fake serves: Read takes a namespace and a key and
// returns a variant.
constexpr const char* kPortalXml = R"xml(
<node>
  <interface name="org.freedesktop.portal.Settings">
    <method name="Read">
      <arg name="namespace" type="s" direction="in"/>
      <arg name="key" type="s" direction="in"/>
      <arg name="value" type="v" direction="out"/>
    </method>
  </interface>
</node>)xml";

// The desktop's settings portal, answering only for the colour scheme.
class FakePortal {
  public:
    // Every incoming call is handed to answer(), and the method name is ignored because the
    // interface has only Read.
    FakePortal()
        : service_("org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop", kPortalXml,
                   [this](const std::string&, GVariant* parameters, GDBusMethodInvocation* call) {
                       answer(parameters, call);
                   }) {}

    // Calls kept by a silent portal are released on the loop thread, the thread that stored them,
    // so the vector is only ever touched from there.
    ~FakePortal() {
        service_.loop().runAndWait([this] {
            for (auto* call : unanswered_) g_object_unref(call);
        });
    }

    ::testing::AssertionResult start() { return service_.start(); }

    // The value sent back. These are atomics because the test writes them while the loop thread
    // reads them.
    std::atomic<guint32> scheme{0};
    std::atomic<bool> wrappedTwice{true};  // as the portal's Read does
    std::atomic<bool> silent{false};       // a hung portal

  private:
    void answer(GVariant* parameters, GDBusMethodInvocation* call) {
        // A silent portal stores the invocation and never answers, so the caller must give up by
        // its own timeout.
        if (silent) return unanswered_.push_back(call);
        const gchar* space = nullptr;
        const gchar* key = nullptr;
        // "&s" borrows the strings from parameters instead of copying them, so nothing here needs
        // freeing.
        g_variant_get(parameters, "(&s&s)", &space, &key);
        // Any other setting gets the portal's NotFound error instead of a value.
        if (g_strcmp0(space, "org.freedesktop.appearance") != 0 || g_strcmp0(key, "color-scheme") != 0)
            return g_dbus_method_invocation_return_dbus_error(call, "org.freedesktop.portal.Error.NotFound",
                                                              "Requested setting not found");
        GVariant* value = g_variant_new_uint32(scheme);
        // The extra variant layer matches the nested reply, and the unwrapped case checks that a
        // single layer is read too.
        if (wrappedTwice) value = g_variant_new_variant(value);
        // The "(v)" tuple sinks the floating value, so no unref follows.
        g_dbus_method_invocation_return_value(call, g_variant_new("(v)", value));
    }

    std::vector<GDBusMethodInvocation*> unanswered_;  // loop thread
    test::FakeBusService service_;
};

class DesktopAppearance : public ::testing::Test {
  protected:
    // A fresh bus per test. Without it the fake portal would have nowhere to register.
    void SetUp() override { ASSERT_TRUE(bus_.start()); }

    test::PrivateSessionBus bus_;
};

TEST_F(DesktopAppearance, FollowsThePortalsColourScheme) {
    FakePortal portal;
    ASSERT_TRUE(portal.start());
    struct Case {
        guint32 scheme;  // 0 no preference, 1 dark, 2 light
        bool wrappedTwice;
        bool dark;
    };
    // Only scheme 1 means dark. The last case repeats dark with a single wrapping.
    for (const Case& c :
         {Case{1, true, true}, Case{0, true, false}, Case{2, true, false}, Case{1, false, true}}) {
        portal.scheme = c.scheme;
        portal.wrappedTwice = c.wrappedTwice;
        EXPECT_EQ(systemPrefersDarkTheme(), c.dark)
            << "scheme " << c.scheme << ", wrapped twice " << c.wrappedTwice;
    }
}

// Where the environment names no bus, the user's bus socket in the runtime folder is used.
TEST_F(DesktopAppearance, FindsTheSessionBusInTheRuntimeFolder) {
    FakePortal portal;
    ASSERT_TRUE(portal.start());
    portal.scheme = 1;
    // Unsetting the address forces the fallback to the runtime folder, which is set to the private
    // bus's folder holding its socket.
    const test::ScopedEnvironmentVariable address("DBUS_SESSION_BUS_ADDRESS", nullptr);
    const test::ScopedEnvironmentVariable folder("XDG_RUNTIME_DIR",
                                                 bus_.getFolder().getFullPathName().toRawUTF8());
    EXPECT_TRUE(systemPrefersDarkTheme());
}

TEST_F(DesktopAppearance, IsLightWhenNoPortalAnswersInTime) {
    // No FakePortal yet: the bus is there, but nothing answers for the portal.
    EXPECT_FALSE(systemPrefersDarkTheme()) << "no portal";

    // An empty runtime folder, holding no bus socket.
    const auto runtime = test::uniqueTemporaryPath("velmora-runtime");
    ASSERT_TRUE(runtime.createDirectory());
    {
        const test::ScopedEnvironmentVariable address("DBUS_SESSION_BUS_ADDRESS", nullptr);
        const test::ScopedEnvironmentVariable folder("XDG_RUNTIME_DIR",
                                                     runtime.getFullPathName().toRawUTF8());
        EXPECT_FALSE(systemPrefersDarkTheme()) << "no session bus";
    }
    runtime.deleteRecursively();

    FakePortal portal;
    ASSERT_TRUE(portal.start());
    portal.scheme = 1;
    portal.silent = true;
    const auto start = juce::Time::getMillisecondCounterHiRes();
    EXPECT_FALSE(systemPrefersDarkTheme()) << "a portal that does not answer";
    // The call must give up within two seconds instead of waiting for the unanswered call.
    EXPECT_LT(juce::Time::getMillisecondCounterHiRes() - start, 2000.0);
}

}  // namespace
}  // namespace vmp
