/*
 * Checks parseStartOptions against a table of whole command lines, each row paired with the
 * screenshot folder and five flags it must produce. The single parameterised test compares every
 * field of the result with its row. The rows show the rules: flags are matched as substrings, so
 * "x--minimizedy" still sets minimized. Matching is case-sensitive. An empty folder value leaves
 * the folder empty. Matching quotes around the folder, or around the whole option, are removed,
 * while a lone opening quote stays part of the folder.
 */
#include "app/StartOptions.h"

#include <gtest/gtest.h>

namespace vmp {
namespace {

// One row of the table: the raw command line, the expected folder, then the flags in the order the
// test compares them.
struct Case {
    const char* commandLine;
    const char* folder;
    bool minimized, darkTheme, english, updated, updateFailed;
};

class StartOptionsCases : public ::testing::TestWithParam<Case> {};

TEST_P(StartOptionsCases, FindsEveryOptionAnywhereInTheText) {
    const Case& c = GetParam();
    const StartOptions options = parseStartOptions(juce::String::fromUTF8(c.commandLine));
    EXPECT_EQ(options.screenshotFolder, juce::String::fromUTF8(c.folder));
    EXPECT_EQ(options.minimized, c.minimized);
    EXPECT_EQ(options.darkTheme, c.darkTheme);
    EXPECT_EQ(options.english, c.english);
    EXPECT_EQ(options.updated, c.updated);
    EXPECT_EQ(options.updateFailed, c.updateFailed);
}

// Traced examples: "--screenshots=/tmp/a-b--c" keeps its inner dashes as part of the path, and
// "--update-failed" alone sets only updateFailed, so "--updated" is not found inside it.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, StartOptionsCases,
    ::testing::Values(
        Case{"", "", false, false, false, false, false},
        Case{"x--minimizedy", "", true, false, false, false, false},
        Case{"--Minimized", "", false, false, false, false, false},
        Case{"--screenshots=", "", false, false, false, false, false},
        Case{"--screenshots= --theme=dark", "", false, true, false, false, false},
        Case{"--screenshots=\"C:\\Bilder\\Neu\" --lang=en", "C:\\Bilder\\Neu", false, false, true, false,
             false},
        Case{"--screenshots='/tmp/a b' --theme=dark", "/tmp/a b", false, true, false, false, false},
        Case{"--screenshots=/tmp/a-b--c", "/tmp/a-b--c", false, false, false, false, false},
        Case{"--screenshots=\"half", "\"half", false, false, false, false, false},
        Case{"\"--screenshots=/tmp/a b\" --lang=en", "/tmp/a b", false, false, true, false, false},
        Case{"--updated --update-failed", "", false, false, false, true, true},
        Case{"--update-failed", "", false, false, false, false, true}));

}  // namespace
}  // namespace vmp
