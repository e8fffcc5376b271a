#include "platform/AppFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace vmp {
namespace {

juce::File fromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? juce::File(juce::String::fromUTF8(value)) : juce::File();
}

// The shell's known folders are what the session's variables name.
TEST(AppFolders, AreTheProductFolderInRoamingAndLocalApplicationData) {
    const auto roaming = fromEnvironment("APPDATA");
    const auto local = fromEnvironment("LOCALAPPDATA");
    ASSERT_NE(roaming, juce::File());
    ASSERT_NE(local, juce::File());
    EXPECT_EQ(appDataFolder(), roaming.getChildFile("Velmora Pro"));
    EXPECT_EQ(localDataFolder(), local.getChildFile("Velmora Pro"));
    EXPECT_NE(appDataFolder(), localDataFolder());
}

TEST(AppFolders, DocumentsAreTheUsersDocumentsFolder) {
    const auto documents = documentsFolder();
    EXPECT_TRUE(documents.isDirectory()) << documents.getFullPathName();
    EXPECT_EQ(documents, juce::File::getSpecialLocation(juce::File::userDocumentsDirectory));
    EXPECT_TRUE(documents.isAChildOf(fromEnvironment("USERPROFILE"))) << documents.getFullPathName();
}

}  // namespace
}  // namespace vmp
