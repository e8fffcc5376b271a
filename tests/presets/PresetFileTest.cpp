/*
 * Tests reading chain parameters and preset files. Parameters start from the defaults and take
 * only known keys with fitting values, and readPresetFile returns the contents or nothing.
 */
#include "presets/PresetFile.h"

#include <gtest/gtest.h>

namespace vmp {
namespace {

TEST(PresetFile, ParamsStartFromDefaultsAndTakeNumbersAndBooleans) {
    const juce::var params = juce::JSON::parse(
        R"({"comp.ratio": 6, "gate.enabled": false, "limiter.ceilingDb": -3.5, "no.such.key": 4,
            "eq.band2.gainDb": 99, "enhancer.airDb": "loud"})");
    // The unknown key and the string given for a number are ignored, and 99 dB for the band gain
    // is limited to 18.
    const ChainParams read = chainParamsFromJson(params);
    ChainParams expected = defaultChainParams();
    expected.comp.ratio = 6.0f;
    expected.gate.enabled = false;
    expected.limiter.ceilingDb = -3.5f;
    expected.eq.band[2].gainDb = 18.0f;  // sanitized
    EXPECT_EQ(read, expected);
    // Anything that is not an object gives the full defaults.
    for (const char* notAnObject : {"[1, 2]", "5", "\"text\"", "null"})
        EXPECT_EQ(chainParamsFromJson(juce::JSON::parse(notAnObject)), defaultChainParams()) << notAnObject;
}

TEST(PresetFile, ReadsNameDescriptionAndParamsOrNothing) {
    const juce::File file = juce::File::createTempFile(".vmpreset");
    file.replaceWithText(R"({"format":"VelmoraPro-Preset","version":1,"name":"Talk","description":"Nah",
                             "params":{"output.gainDb":2}})");
    const auto contents = readPresetFile(file);
    ASSERT_TRUE(contents);
    EXPECT_EQ(contents->name, "Talk");
    EXPECT_EQ(contents->description, "Nah");
    EXPECT_EQ(contents->params.output.gainDb, 2.0f);

    file.replaceWithText("[\"not an object\"]");
    // An array root, broken JSON and a deleted file each give no contents.
    EXPECT_FALSE(readPresetFile(file));
    file.replaceWithText("{ broken");
    EXPECT_FALSE(readPresetFile(file));
    file.deleteFile();
    EXPECT_FALSE(readPresetFile(file));
}

}  // namespace
}  // namespace vmp
