/*
 * Checks that the app's config and data folders sit under XDG_CONFIG_HOME and XDG_DATA_HOME, and
 * fall back to ~/.config and ~/.local/share of HOME when a variable is unset, empty or relative.
 */
#include "platform/AppFolders.h"

#include <gtest/gtest.h>

#include "tests/support/ScopedEnvironmentVariable.h"

namespace vmp {
namespace {

using test::ScopedEnvironmentVariable;

TEST(AppFolders, FollowTheXdgBaseFoldersAndFallBackForUnsetOrRelativeOnes) {
    const ScopedEnvironmentVariable home("HOME", "/home/tester");
    struct Case {
        const char* config;
        const char* data;
        const char* appData;
        const char* localData;
    };
    // In the last case a relative path and an empty value are both treated as if unset.
    for (const Case& c :
         {Case{"/cfg", "/data", "/cfg/Velmora Pro", "/data/Velmora Pro"},
          Case{nullptr, nullptr, "/home/tester/.config/Velmora Pro", "/home/tester/.local/share/Velmora Pro"},
          Case{"relative/cfg", "", "/home/tester/.config/Velmora Pro",
               "/home/tester/.local/share/Velmora Pro"}}) {
        const ScopedEnvironmentVariable config("XDG_CONFIG_HOME", c.config);
        const ScopedEnvironmentVariable data("XDG_DATA_HOME", c.data);
        EXPECT_EQ(appDataFolder().getFullPathName(), c.appData);
        EXPECT_EQ(localDataFolder().getFullPathName(), c.localData);
    }
}

}  // namespace
}  // namespace vmp
