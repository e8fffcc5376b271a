/*
 * Checks the fixed list of factory presets returned by factoryPresets: the display order and exact
 * texts, that sanitize leaves every preset unchanged, and that each preset differs from
 * defaultChainParams in exactly the expected fields. Comparisons go through toValueMap, which
 * turns parameters into key-to-number maps, so two maps can be compared and differences reported
 * by key. The list is also checked to be one shared object when first requested from several
 * threads.
 */
#include "chain/FactoryPresets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace vmp {
namespace {

// Linear search by id; a missing id throws instead of dereferencing end, so a mistyped id fails
// the test visibly.
const FactoryPreset& preset(const std::string& id) {
    const auto& presets = factoryPresets();
    const auto it =
        std::find_if(presets.begin(), presets.end(), [&](const FactoryPreset& p) { return p.id == id; });
    if (it == presets.end()) throw std::invalid_argument("no preset " + id);
    return *it;
}

// The keys whose values differ from the defaults, with the preset's values.
std::map<std::string, double> differencesFromDefaults(const ChainParams& params) {
    // defaults.at throws std::out_of_range for any key of params that the defaults map lacks;
    // values are compared exactly.
    const auto defaults = toValueMap(defaultChainParams());
    std::map<std::string, double> diff;
    for (const auto& [key, value] : toValueMap(params))
        if (value != defaults.at(key)) diff.emplace(key, value);
    return diff;
}

TEST(FactoryPresets, ListsTheTwelveInDisplayOrder) {
    struct Expected {
        const char* id;
        const char* name;
        const char* description;
    };
    const Expected expected[] = {
        {"natural-studio", "Natural Studio", "Klar, ausgewogen und natürlich."},
        {"deep-broadcast", "Deep Broadcast", "Voll, warm, kräftig und radiotauglich."},
        {"podcast-pro", "Podcast Professional", "Konstante Lautstärke und hohe Verständlichkeit."},
        {"gaming-pro", "Gaming Pro", "Deutlich, direkt, ohne starke Nebengeräusche."},
        {"streaming-studio", "Streaming Studio", "Präsente Stimme für Livestreams."},
        {"warm-voice", "Warm Voice", "Mehr Wärme und Körper."},
        {"crystal-clear", "Crystal Clear", "Besonders deutliche Artikulation."},
        {"radio-host", "Radio Host", "Verdichteter Broadcast-Sound."},
        {"voiceover", "Voiceover", "Natürlich, sauber und professionell."},
        {"quiet-room", "Quiet Room", "Stärkere Geräuschreduzierung für laute Umgebungen."},
        {"soft-vocal", "Soft Vocal", "Sanfte, wenig aggressive Dynamikbearbeitung."},
        {"custom-studio", "Custom Studio", "Ausgangspunkt für dein eigenes Profil."},
    };
    const auto& presets = factoryPresets();
    // ASSERT rather than EXPECT, so a wrong count stops before the loop indexes past either list.
    ASSERT_EQ(presets.size(), std::size(expected));
    for (std::size_t i = 0; i < presets.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(presets[i].id, expected[i].id);
        EXPECT_EQ(presets[i].name, expected[i].name);
        EXPECT_EQ(presets[i].description, expected[i].description);
    }
}

TEST(FactoryPresets, DescriptionsAreUtf8) {
    // "ü" as its two UTF-8 bytes, independent of how this file is encoded.
    EXPECT_EQ(preset("natural-studio").description, "Klar, ausgewogen und nat\xC3\xBCrlich.");
}

// sanitize must be a no-op for every preset.
TEST(FactoryPresets, PassSanitizeUnchanged) {
    for (const FactoryPreset& p : factoryPresets()) {
        ChainParams copy = p.params;
        sanitize(copy);
        EXPECT_EQ(copy, p.params) << p.id;
    }
}

TEST(FactoryPresets, CustomStudioIsTheDefaults) {
    EXPECT_EQ(preset("custom-studio").params, defaultChainParams());
}

TEST(FactoryPresets, AllDifferExceptCustomStudio) {
    // Holds whole value maps, so two identical presets would collapse into one entry.
    std::set<std::map<std::string, double>> distinct;
    for (const FactoryPreset& p : factoryPresets()) {
        if (p.id != "custom-studio") {
            // custom-studio is skipped: it equals the defaults and so has no differences.
            EXPECT_FALSE(differencesFromDefaults(p.params).empty()) << p.id;
        }
        distinct.insert(toValueMap(p.params));
    }
    // Equal to the preset count only if no two presets share every value.
    EXPECT_EQ(distinct.size(), factoryPresets().size());
}

TEST(FactoryPresets, OverrideDefaultsWithZero) {
    // For gaming-pro and crystal-clear the difference lists below also record warmthDb 0, showing
    // 0 is an explicit value that differs from the default.
    EXPECT_EQ(preset("gaming-pro").params.enhancer.warmthDb, 0.0f);
    EXPECT_EQ(preset("warm-voice").params.enhancer.airDb, 0.0f);
    EXPECT_EQ(preset("crystal-clear").params.enhancer.warmthDb, 0.0f);
}

// Exactly these fields differ from the defaults; anything else would be a stray edit.
TEST(FactoryPresets, ChangeOnlyTheirListedFields) {
    struct Case {
        const char* id;
        std::map<std::string, double> diff;
    };
    // exciter is compared as static_cast<double>(0.4f): the preset stores the float 0.4f, whose
    // widened value is not the double 0.4.
    const Case cases[] = {
        {"natural-studio",
         {{"gate.thresholdDb", -48},
          {"comp.thresholdDb", -20},
          {"comp.ratio", 2.5},
          {"comp.makeupDb", 2.5},
          {"enhancer.presenceDb", 1},
          {"enhancer.warmthDb", 0.5}}},
        {"gaming-pro",
         {{"highPass.freq", 120},
          {"noise.level", 3},
          {"gate.thresholdDb", -40},
          {"gate.minOpenMs", 18},
          {"comp.style", 3},
          {"comp.thresholdDb", -20},
          {"comp.ratio", 4},
          {"comp.makeupDb", 4},
          {"enhancer.presenceDb", 3},
          {"enhancer.warmthDb", 0},
          {"enhancer.bassDb", -2},
          {"enhancer.airDb", 0.5}}},
        {"quiet-room",
         {{"highPass.freq", 110},
          {"noise.level", 3},
          {"hum.enabled", 1},
          {"gate.thresholdDb", -38},
          {"gate.minOpenMs", 20},
          {"gate.holdMs", 220}}},
        {"crystal-clear",
         {{"highPass.freq", 100},
          {"eq.band2.gainDb", -2.5},
          {"eq.band2.q", 1.0},
          {"enhancer.presenceDb", 3.5},
          {"enhancer.warmthDb", 0},
          {"enhancer.airDb", 3},
          {"enhancer.exciter", static_cast<double>(0.4f)},
          {"comp.thresholdDb", -20},
          {"deEsser.thresholdDb", -32},
          {"deEsser.maxReductionDb", 9}}},
    };
    // Map equality requires the same keys and the same values, so an extra, missing or altered
    // field fails.
    for (const Case& c : cases) EXPECT_EQ(differencesFromDefaults(preset(c.id).params), c.diff) << c.id;
}

TEST(FactoryPresets, CarryTheirCharacteristicSettings) {
    // Individual values of presets not covered by the exact difference lists above.
    const ChainParams& deep = preset("deep-broadcast").params;
    EXPECT_EQ(deep.highPass.freq, 70.0f);
    EXPECT_EQ(deep.comp.style, 1);
    EXPECT_EQ(deep.comp.releaseMs, 150.0f);
    EXPECT_EQ(deep.enhancer.saturation, 0.2f);
    EXPECT_EQ(deep.enhancer.satType, 0);
    EXPECT_EQ(deep.eq.band[2].gainDb, -2.0f);
    EXPECT_EQ(deep.eq.band[2].q, 1.2f);

    EXPECT_TRUE(preset("podcast-pro").params.leveler.enabled);
    EXPECT_TRUE(preset("streaming-studio").params.leveler.enabled);
    EXPECT_TRUE(preset("radio-host").params.leveler.enabled);
    EXPECT_EQ(preset("radio-host").params.comp.ratio, 6.0f);
    EXPECT_EQ(preset("warm-voice").params.enhancer.satType, 1);
    EXPECT_EQ(preset("warm-voice").params.comp.style, 4);
    EXPECT_EQ(preset("voiceover").params.comp.style, 0);
    EXPECT_EQ(preset("voiceover").params.eq.band[2].gainDb, -1.0f);

    const ChainParams& soft = preset("soft-vocal").params;
    EXPECT_EQ(soft.comp.attackMs, 15.0f);
    EXPECT_EQ(soft.comp.kneeDb, 10.0f);
    EXPECT_EQ(soft.gate.holdMs, 320.0f);
    EXPECT_EQ(soft.deEsser.maxReductionDb, 5.0f);
}

// Eight threads each ask for the list at the same time; every address must equal the one the main
// thread gets afterwards.
TEST(FactoryPresets, AreBuiltOnceAcrossThreads) {
    std::vector<const std::vector<FactoryPreset>*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = &factoryPresets(); });
    for (auto& t : threads) t.join();
    for (const auto* presets : seen) EXPECT_EQ(presets, &factoryPresets());
}

}  // namespace
}  // namespace vmp
