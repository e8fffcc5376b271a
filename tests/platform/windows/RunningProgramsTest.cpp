/*
 * Checks that runningProgramNames includes the test's own executable and returns names that are
 * non-empty, lower-case and in strictly rising order.
 */
#include "platform/RunningPrograms.h"

#include <gtest/gtest.h>

#include "platform/windows/WindowsHeaders.h"

namespace vmp {
namespace {

TEST(RunningPrograms, HoldTheTestItselfLowerCasedSortedAndUnique) {
    wchar_t path[4096];
    // GetModuleFileNameW with no module gives the path of the running executable, and the returned
    // length bounds the string.
    const DWORD length = GetModuleFileNameW(nullptr, path, 4096);
    ASSERT_GT(length, 0u);
    const auto ownName = juce::File(juce::String(path, length)).getFileName().toLowerCase();
    ASSERT_TRUE(ownName.endsWith(".exe"));

    const auto names = runningProgramNames();
    EXPECT_TRUE(names.contains(ownName)) << names.joinIntoString(", ");
    for (int i = 0; i < names.size(); ++i) {
        EXPECT_TRUE(names[i].isNotEmpty());
        for (auto character : names[i]) EXPECT_FALSE(character >= 'A' && character <= 'Z') << names[i];
        if (i > 0) {
            // Requiring each name to be strictly less than the next proves both the sorting and
            // that no name repeats.
            EXPECT_LT(names[i - 1].compare(names[i]), 0) << names[i - 1] << " / " << names[i];
        }
    }
}

}  // namespace
}  // namespace vmp
