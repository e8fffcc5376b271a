#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "presets/PresetStore.h"
#include "tests/support/TemporaryPath.h"

namespace vmp::test {

// The user presets of a store, without the factory ones.
inline std::vector<PresetInfo> userPresets(const PresetStore& store) {
    std::vector<PresetInfo> users;
    for (auto& preset : store.listPresets())
        if (!preset.isFactory) users.push_back(preset);
    return users;
}

// A presets folder of the test's own, removed afterwards.
class PresetFolderTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(folder_.createDirectory()); }
    void TearDown() override { folder_.deleteRecursively(); }

    juce::File folder_ = test::uniqueTemporaryPath("vmp-presets");
    PresetStore store_{folder_};
};

}  // namespace vmp::test
