#include "platform/AppFolders.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>

namespace vmp {
namespace {

// Sets an environment variable for one scope.
class ScopedVariable {
  public:
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (const char* old = getenv(name)) old_ = old;
        value != nullptr ? setenv(name, value, 1) : unsetenv(name);
    }
    ~ScopedVariable() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }

  private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(AppFolders, FollowTheXdgBaseFoldersAndFallBackForUnsetOrRelativeOnes) {
    const ScopedVariable home("HOME", "/home/tester");
    struct Case {
        const char* config;
        const char* data;
        const char* appData;
        const char* localData;
    };
    for (const Case& c :
         {Case{"/cfg", "/data", "/cfg/Velmora Pro", "/data/Velmora Pro"},
          Case{nullptr, nullptr, "/home/tester/.config/Velmora Pro", "/home/tester/.local/share/Velmora Pro"},
          Case{"relative/cfg", "", "/home/tester/.config/Velmora Pro",
               "/home/tester/.local/share/Velmora Pro"}}) {
        const ScopedVariable config("XDG_CONFIG_HOME", c.config);
        const ScopedVariable data("XDG_DATA_HOME", c.data);
        EXPECT_EQ(appDataFolder().getFullPathName(), c.appData);
        EXPECT_EQ(localDataFolder().getFullPathName(), c.localData);
    }
}

}  // namespace
}  // namespace vmp
