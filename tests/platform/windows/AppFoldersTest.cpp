#include "platform/AppFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace vmp {
namespace {

// The wide form: the narrow one is in the ANSI code page, not UTF-8.
juce::File fromEnvironment(const wchar_t* name) {
    const wchar_t* value = _wgetenv(name);
    return value != nullptr ? juce::File(juce::String(value)) : juce::File();
}

// The shell's known folders are what the session's variables name.
TEST(AppFolders, AreTheProductFolderInRoamingAndLocalApplicationData) {
    const auto roaming = fromEnvironment(L"APPDATA");
    const auto local = fromEnvironment(L"LOCALAPPDATA");
    ASSERT_NE(roaming, juce::File());
    ASSERT_NE(local, juce::File());
    EXPECT_EQ(appDataFolder(), roaming.getChildFile("Velmora Pro"));
    EXPECT_EQ(localDataFolder(), local.getChildFile("Velmora Pro"));
    EXPECT_NE(appDataFolder(), localDataFolder());
}

TEST(AppFolders, DocumentsAreTheUsersDocumentsFolder) {
    const auto documents = documentsFolder();
    EXPECT_TRUE(documents.isDirectory()) << documents.getFullPathName();
    // Not checked against the profile folder: Documents may be redirected elsewhere.
    EXPECT_EQ(documents, juce::File::getSpecialLocation(juce::File::userDocumentsDirectory));
}

}  // namespace
}  // namespace vmp
