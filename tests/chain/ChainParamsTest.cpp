/*
 * Tests ChainParams mostly through its field registry, which exposes members as dotted keys read
 * and written as double. Because checks address members by name, each one also proves that the key
 * reaches the intended member. Covered are the default record, registry order and number
 * conversion, sanitize's clamping and snapping, value maps in both directions, the applyMacros
 * knobs and the calibration tweaks. The shared check expectOnlyChanged compares whole records key
 * by key, so any side effect shows up as an extra changed key.
 */
#include "chain/ChainParams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vmp {
namespace {

// Special inputs for the conversion, saturation and clamping probes.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr int kIntMin = std::numeric_limits<int>::min();
constexpr int kIntMax = std::numeric_limits<int>::max();

// Searches the registry linearly. An unknown key throws, so a mistyped key fails the test instead
// of passing silently.
const Field& fieldNamed(const std::string& key) {
    const auto& registry = fields();
    const auto it =
        std::find_if(registry.begin(), registry.end(), [&](const Field& f) { return f.name == key; });
    if (it == registry.end()) throw std::invalid_argument("no field " + key);
    return *it;
}

// Reads one member by key, widened to double.
double get(const ChainParams& p, const std::string& key) {
    return fieldNamed(key).get(p);
}
// Writes one member by key, converted the way that key's setter converts.
void set(ChainParams& p, const std::string& key, double v) {
    fieldNamed(key).set(p, v);
}

using KeyValues = std::vector<std::pair<std::string, double>>;

// Every key must hold its expected value and every other key must equal its value in base.
void expectOnlyChanged(const ChainParams& base, const ChainParams& actual, const KeyValues& expected,
                       double tolerance = 1e-4) {
    // Starts from every key of base and checks each expected key within the tolerance, removing it
    // from the list. Every key left over must then match base exactly.
    auto baseValues = toValueMap(base);
    for (const auto& [key, value] : expected) {
        EXPECT_NEAR(get(actual, key), value, tolerance) << key;
        baseValues.erase(key);
    }
    for (const auto& [key, value] : baseValues) EXPECT_EQ(get(actual, key), value) << key;
}

// --- defaults ---------------------------------------------------------------------------------

TEST(ChainParamsDefaults, StandardEqualiserLayout) {
    // Expected type, centre frequency and Q for each band. Every band also starts enabled at 0 dB.
    struct Row {
        EqBandType type;
        float freq;
        float q;
    };
    const Row layout[kEqBandCount] = {
        {EqBandType::LowShelf, 100, 0.7f},    {EqBandType::Bell, 200, 1.0f},  {EqBandType::Bell, 350, 1.2f},
        {EqBandType::Bell, 500, 1.2f},        {EqBandType::Bell, 800, 1.2f},  {EqBandType::Bell, 1500, 1.2f},
        {EqBandType::Bell, 3000, 1.2f},       {EqBandType::Bell, 5000, 1.2f}, {EqBandType::Bell, 8000, 1.2f},
        {EqBandType::HighShelf, 12000, 0.7f},
    };
    const ChainParams p = defaultChainParams();
    for (std::size_t i = 0; i < kEqBandCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(p.eq.band[i].enabled);
        EXPECT_EQ(p.eq.band[i].type, static_cast<int>(layout[i].type));
        EXPECT_EQ(p.eq.band[i].freq, layout[i].freq);
        EXPECT_EQ(p.eq.band[i].gainDb, 0.0f);
        EXPECT_EQ(p.eq.band[i].q, layout[i].q);
    }
}

TEST(ChainParamsDefaults, OnlyTheBandsDifferFromAFreshRecord) {
    ChainParams p = defaultChainParams();
    // defaultChainParams sets only the band layout; everything else already holds the member
    // defaults. Resetting the bands therefore makes the two records equal.
    p.eq.band = ChainParams{}.eq.band;
    EXPECT_EQ(p, ChainParams{});
}

TEST(ChainParamsDefaults, AreInsideEveryRange) {
    ChainParams p = defaultChainParams();
    // The defaults lie inside every range, so sanitize must leave them as they are.
    sanitize(p);
    EXPECT_EQ(p, defaultChainParams());
}

// --- registry ---------------------------------------------------------------------------------

TEST(ChainParamsRegistry, HasAllKeysInStorageOrder) {
    // The 61 scalar keys in registry order. The band keys follow after the macros.
    std::vector<std::string> expected = {
        "input.gainDb",     "input.channel",      "input.mute",          "highPass.enabled",
        "highPass.freq",    "highPass.slope",     "hum.enabled",         "hum.baseFreq",
        "hum.harmonics",    "noise.level",        "noise.engine",        "gate.enabled",
        "gate.thresholdDb", "gate.hysteresisDb",  "gate.attackMs",       "gate.holdMs",
        "gate.releaseMs",   "gate.rangeDb",       "gate.ratio",          "gate.mode",
        "gate.minOpenMs",   "gate.lookaheadMs",   "eq.enabled",          "deEsser.enabled",
        "deEsser.mode",     "deEsser.freq",       "deEsser.thresholdDb", "deEsser.maxReductionDb",
        "comp.enabled",     "comp.style",         "comp.thresholdDb",    "comp.ratio",
        "comp.attackMs",    "comp.releaseMs",     "comp.kneeDb",         "comp.makeupDb",
        "comp.autoMakeup",  "enhancer.enabled",   "enhancer.presenceDb", "enhancer.warmthDb",
        "enhancer.bassDb",  "enhancer.airDb",     "enhancer.exciter",    "enhancer.saturation",
        "enhancer.satType", "leveler.enabled",    "leveler.targetDb",    "leveler.maxGainDb",
        "limiter.enabled",  "limiter.ceilingDb",  "limiter.releaseMs",   "limiter.lookaheadMs",
        "output.gainDb",    "macros.warmth",      "macros.bass",         "macros.clarity",
        "macros.presence",  "macros.compression", "macros.noise",        "macros.naturalness",
        "macros.output",
    };
    ASSERT_EQ(expected.size(), 61u);
    // Five keys per band; together with the 61 scalar keys this must reach the 111 checked below.
    for (int band = 0; band < kEqBandCount; ++band)
        for (const char* member : {"enabled", "type", "freq", "gainDb", "q"})
            expected.push_back("eq.band" + std::to_string(band) + "." + member);

    std::vector<std::string> actual;
    for (const Field& f : fields()) actual.push_back(f.name);
    EXPECT_EQ(actual.size(), 111u);
    EXPECT_EQ(actual, expected);
}

TEST(ChainParamsRegistry, ReachesTheNamedMembers) {
    ChainParams p = defaultChainParams();
    // Each new value is exact in float, so the comparison below uses zero tolerance.
    p.gate.thresholdDb = -33.0f;
    p.gate.mode = 0;
    p.gate.minOpenMs = 21.0f;
    p.gate.lookaheadMs = 7.0f;
    p.hum.harmonics = 5;
    p.comp.autoMakeup = true;
    p.macros.output = 77.0f;
    p.eq.band[0].type = 6;
    p.eq.band[7].q = 3.5f;
    p.eq.band[9].enabled = false;
    p.eq.band[9].gainDb = -4.0f;
    expectOnlyChanged(defaultChainParams(), p,
                      {{"gate.thresholdDb", -33},
                       {"gate.mode", 0},
                       {"gate.minOpenMs", 21},
                       {"gate.lookaheadMs", 7},
                       {"hum.harmonics", 5},
                       {"comp.autoMakeup", 1},
                       {"macros.output", 77},
                       {"eq.band0.type", 6},
                       {"eq.band7.q", 3.5},
                       {"eq.band9.enabled", 0},
                       {"eq.band9.gainDb", -4}},
                      0.0);
}

// A setter that wrote another member than its getter reads, or two keys sharing a member,
// would show up as a second changed key.
TEST(ChainParamsRegistry, EachSetterChangesOnlyItsOwnKey) {
    const ChainParams base = defaultChainParams();
    const auto before = toValueMap(base);
    for (const Field& field : fields()) {
        SCOPED_TRACE(field.name);
        ChainParams p = base;
        const double old = field.get(p);
        // Stay representable in every field type so the read-back is exact.
        const double wanted = (old == 0.0 || old == 1.0) ? 1.0 - old : static_cast<float>(old + 1.0);
        field.set(p, wanted);
        EXPECT_EQ(field.get(p), wanted);
        auto after = toValueMap(p);
        // Putting the old value back for this key leaves only differences in other keys to fail
        // the comparison.
        after[field.name] = old;
        EXPECT_EQ(after, before);
    }
}

TEST(ChainParamsRegistry, ConvertsNumbers) {
    struct Case {
        const char* key;
        double input;
        double stored;
    };
    const Case cases[] = {
        // bools: true exactly from 0.5 upward
        {"comp.autoMakeup", 0.49, 0},
        {"comp.autoMakeup", 0.5, 1},
        {"comp.autoMakeup", 7, 1},
        {"comp.autoMakeup", -1, 0},
        {"comp.autoMakeup", kNaN, 0},
        {"eq.band3.enabled", 0.4999, 0},
        // floats: narrowed to the record's precision, never clamped by the setter
        {"input.gainDb", 1.1, static_cast<double>(1.1f)},
        {"gate.rangeDb", 500, 500},
        {"eq.band5.freq", -3, -3},
        {"gate.rangeDb", 1e300, kInf},  // beyond float: the infinity IEEE narrowing gives
        {"gate.rangeDb", -1e300, -kInf},
        // ints: halves away from zero
        {"noise.level", 2.5, 3},
        {"noise.level", 2.49, 2},
        {"noise.level", -2.5, -3},
        {"noise.level", -2.49, -2},
        {"noise.level", 17, 17},
        {"comp.style", 3.5, 4},
        {"eq.band4.type", 1.5, 2},
        // slope and harmonics cut the fraction off
        {"highPass.slope", 1.9, 1},
        {"highPass.slope", 2.9, 2},
        {"highPass.slope", -1.9, -1},
        {"hum.harmonics", 5.99, 5},
        // values beyond int saturate instead of overflowing; NaN becomes the lowest int
        {"noise.level", 1e12, kIntMax},
        {"noise.level", -1e12, kIntMin},
        {"noise.level", kInf, kIntMax},
        {"noise.level", -kInf, kIntMin},
        {"noise.level", kNaN, kIntMin},
        {"hum.harmonics", 1e300, kIntMax},
        {"hum.harmonics", kNaN, kIntMin},
    };
    // Each case starts from the defaults, so earlier writes cannot affect it.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " <- " + std::to_string(c.input));
        ChainParams p = defaultChainParams();
        set(p, c.key, c.input);
        // Exact comparison: float rows expect the value already rounded to float, and int rows
        // expect whole numbers.
        EXPECT_EQ(get(p, c.key), c.stored);
    }
}

TEST(ChainParamsRegistry, IsBuiltOnceAcrossThreads) {
    // Eight threads call fields() at once. Each must get the same vector that later calls return,
    // so the registry is built a single time.
    std::vector<const std::vector<Field>*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i) threads.emplace_back([&seen, i] { seen[i] = &fields(); });
    for (auto& t : threads) t.join();
    for (const auto* registry : seen) EXPECT_EQ(registry, &fields());
}

// --- sanitize ---------------------------------------------------------------------------------

enum class Kind { Float, Int };

// Inclusive bounds for one key; kind decides which probe result applies.
struct Range {
    const char* key;
    float lo;
    float hi;
    Kind kind = Kind::Float;
};

constexpr Kind kInt = Kind::Int;

// Bands 0 and 9 stand for the ten bands. hum.baseFreq is absent because sanitize snaps it to 50 or
// 60 rather than clamping it, and bools have no range.
const Range kRanges[] = {
    {"input.gainDb", -24, 36},
    {"input.channel", 0, 2, kInt},
    {"highPass.freq", 20, 400},
    {"highPass.slope", 1, 2, kInt},
    {"hum.harmonics", 1, 6, kInt},
    {"noise.level", 0, 3, kInt},
    {"noise.engine", 0, 1, kInt},
    {"gate.mode", 0, 1, kInt},
    {"gate.minOpenMs", 0, 60},
    {"gate.lookaheadMs", 0, 30},
    {"gate.thresholdDb", -90, 0},
    {"gate.hysteresisDb", 0, 12},
    {"gate.attackMs", 0.1f, 50},
    {"gate.holdMs", 0, 1000},
    {"gate.releaseMs", 5, 2000},
    {"gate.rangeDb", 0, 90},
    {"gate.ratio", 1, 20},
    {"deEsser.mode", 0, 1, kInt},
    {"deEsser.freq", 2000, 12000},
    {"deEsser.thresholdDb", -60, 0},
    {"deEsser.maxReductionDb", 0, 18},
    {"comp.style", 0, 5, kInt},
    {"comp.thresholdDb", -60, 0},
    {"comp.ratio", 1, 20},
    {"comp.attackMs", 0.05f, 200},
    {"comp.releaseMs", 5, 2000},
    {"comp.kneeDb", 0, 24},
    {"comp.makeupDb", -12, 24},
    {"enhancer.presenceDb", -12, 12},
    {"enhancer.warmthDb", -12, 12},
    {"enhancer.bassDb", -12, 12},
    {"enhancer.airDb", -12, 12},
    {"enhancer.exciter", 0, 1},
    {"enhancer.saturation", 0, 1},
    {"enhancer.satType", 0, 1, kInt},
    {"leveler.targetDb", -40, -6},
    {"leveler.maxGainDb", 0, 18},
    {"limiter.ceilingDb", -12, 0},
    {"limiter.releaseMs", 5, 1000},
    {"limiter.lookaheadMs", 0.1f, 5},
    {"output.gainDb", -24, 24},
    {"macros.warmth", 0, 100},
    {"macros.bass", 0, 100},
    {"macros.clarity", 0, 100},
    {"macros.presence", 0, 100},
    {"macros.compression", 0, 100},
    {"macros.noise", 0, 100},
    {"macros.naturalness", 0, 100},
    {"macros.output", 0, 100},
    {"eq.band0.type", 0, 6, kInt},
    {"eq.band0.freq", 20, 20000},
    {"eq.band0.gainDb", -18, 18},
    {"eq.band0.q", 0.1f, 18},
    {"eq.band9.type", 0, 6, kInt},
    {"eq.band9.freq", 20, 20000},
    {"eq.band9.gainDb", -18, 18},
    {"eq.band9.q", 0.1f, 18},
};

TEST(ChainParamsSanitize, ClampsEveryRangedField) {
    enum class Bound { Lo, Hi };
    struct Probe {
        const char* label;
        double input;
        Bound floatResult;
        Bound intResult;  // an int field first goes through the setter's saturating conversion
    };
    // A non-finite float has no usable magnitude and falls to the lower bound, +inf included.
    const Probe probes[] = {
        {"far below", -1e9, Bound::Lo, Bound::Lo}, {"far above", 1e9, Bound::Hi, Bound::Hi},
        {"NaN", kNaN, Bound::Lo, Bound::Lo},       {"+inf", kInf, Bound::Lo, Bound::Hi},
        {"-inf", -kInf, Bound::Lo, Bound::Lo},
    };
    // Each probe is written through the setter and then sanitized. +inf splits by kind: a float
    // field stores infinity, which sanitize sends to the lower bound. An int field's setter has
    // already saturated +inf to the largest int, which clamps to the upper bound.
    for (const Range& r : kRanges) {
        for (const Probe& probe : probes) {
            SCOPED_TRACE(std::string(r.key) + " " + probe.label);
            ChainParams p = defaultChainParams();
            set(p, r.key, probe.input);
            sanitize(p);
            const Bound bound = r.kind == Kind::Int ? probe.intResult : probe.floatResult;
            // Compared as float because the bounds are floats; the int bounds are small whole
            // numbers and therefore exact.
            EXPECT_EQ(static_cast<float>(get(p, r.key)), bound == Bound::Hi ? r.hi : r.lo);
        }
    }
}

TEST(ChainParamsSanitize, KeepsValuesInsideTheRange) {
    for (const Range& r : kRanges) {
        SCOPED_TRACE(r.key);
        // Both bounds must survive unchanged, because the ranges are inclusive.
        for (const float v : {r.lo, r.hi}) {
            ChainParams p = defaultChainParams();
            set(p, r.key, v);
            sanitize(p);
            EXPECT_EQ(static_cast<float>(get(p, r.key)), v);
        }
    }
}

TEST(ChainParamsSanitize, SnapsHumBaseToMainsFrequency) {
    // Snapping splits at 55: values from 55 up, +inf included, become 60. Anything below,
    // including 0, negatives, -inf and NaN, becomes 50.
    const std::pair<float, float> cases[] = {
        {50, 50},
        {60, 60},
        {55, 60},
        {54.99f, 50},
        {57, 60},
        {0, 50},
        {-100, 50},
        {1000, 60},
        {std::numeric_limits<float>::quiet_NaN(), 50},
        {std::numeric_limits<float>::infinity(), 60},
        {-std::numeric_limits<float>::infinity(), 50},
    };
    for (const auto& [input, expected] : cases) {
        SCOPED_TRACE(input);
        ChainParams p = defaultChainParams();
        p.hum.baseFreq = input;
        sanitize(p);
        EXPECT_EQ(p.hum.baseFreq, expected);
    }
}

TEST(ChainParamsSanitize, RepairsMixedRecord) {
    ChainParams p = defaultChainParams();
    p.input.gainDb = std::numeric_limits<float>::quiet_NaN();
    p.highPass.freq = 1000.0f;
    p.hum.baseFreq = 57.0f;
    p.hum.harmonics = 9;
    p.eq.band[3].q = 0.0f;
    p.macros.bass = -5.0f;

    // Each broken field gets its own repair. NaN gain goes to its lower bound -24, the 1000 Hz
    // high-pass to 400, 57 Hz hum to 60, 9 harmonics to 6, Q 0 to 0.1 and the negative knob to 0.
    // Nothing else may change.
    ChainParams expected = defaultChainParams();
    expected.input.gainDb = -24.0f;
    expected.highPass.freq = 400.0f;
    expected.hum.baseFreq = 60.0f;
    expected.hum.harmonics = 6;
    expected.eq.band[3].q = 0.1f;
    expected.macros.bass = 0.0f;

    sanitize(p);
    EXPECT_EQ(p, expected);
}

TEST(ChainParamsSanitize, NeverChangesBools) {
    // Three of the band enabled keys stand for all bands.
    const char* const boolKeys[] = {
        "input.mute",      "highPass.enabled", "hum.enabled",      "gate.enabled",     "eq.enabled",
        "deEsser.enabled", "comp.enabled",     "comp.autoMakeup",  "enhancer.enabled", "leveler.enabled",
        "limiter.enabled", "eq.band0.enabled", "eq.band5.enabled", "eq.band9.enabled"};
    // Both values run, so sanitize can neither clear nor set a flag.
    for (const bool value : {false, true}) {
        ChainParams p = defaultChainParams();
        for (const char* key : boolKeys) set(p, key, value ? 1.0 : 0.0);
        // Out-of-range neighbours make sure sanitize does real work on the same groups.
        p.gate.thresholdDb = 50.0f;
        p.comp.ratio = 0.0f;
        p.eq.band[5].q = 99.0f;
        sanitize(p);
        for (const char* key : boolKeys) EXPECT_EQ(get(p, key), value ? 1.0 : 0.0) << key;
    }
}

// --- value maps ---------------------------------------------------------------------------------

ChainParams unusualRecord() {
    // Moves fields of every kind away from their defaults, including fractional floats such as
    // 333.25 and 4321.5. All values stay inside their ranges, with 60 Hz as a valid hum base.
    // Sanitize inside fromValueMap therefore leaves the record unchanged.
    ChainParams p = defaultChainParams();
    p.input.channel = 2;
    p.input.mute = true;
    p.highPass.slope = 1;
    p.hum.enabled = true;
    p.hum.baseFreq = 60.0f;
    p.gate.mode = 0;
    p.gate.holdMs = 333.25f;
    p.comp.autoMakeup = true;
    p.enhancer.exciter = 0.1f;
    p.limiter.lookaheadMs = 0.7f;
    p.macros.noise = 12.5f;
    // Band members in the order enabled, type, freq, gainDb, q, matching the registry's key order.
    p.eq.band[6] = EqBand{false, 5, 4321.5f, -7.3f, 2.2f};
    return p;
}

TEST(ChainParamsValueMap, ListsEveryRegistryKeySortedByKey) {
    const ChainParams p = unusualRecord();
    // The map has one entry per registry key and iterates in key order, so its keys must equal the
    // sorted registry names.
    const auto values = toValueMap(p);
    std::vector<std::string> sortedKeys;
    for (const Field& f : fields()) sortedKeys.push_back(f.name);
    std::sort(sortedKeys.begin(), sortedKeys.end());

    std::vector<std::string> keys;
    for (const auto& [key, value] : values) {
        keys.push_back(key);
        EXPECT_EQ(value, get(p, key)) << key;
    }
    EXPECT_EQ(keys, sortedKeys);
}

TEST(ChainParamsValueMap, RoundTrips) {
    const ChainParams p = unusualRecord();
    // Applied onto a value-initialized record, the map must restore every compared member, and
    // every value must survive the trip through double.
    EXPECT_EQ(fromValueMap(ChainParams{}, toValueMap(p)), p);
}

TEST(ChainParamsValueMap, EmptyMapGivesSanitizedBase) {
    // An empty map still runs sanitize on the base, so a ratio of 50 comes back as 20.
    EXPECT_EQ(fromValueMap(defaultChainParams(), {}), defaultChainParams());

    ChainParams broken = defaultChainParams();
    broken.comp.ratio = 50.0f;
    ChainParams expected = broken;
    expected.comp.ratio = 20.0f;
    EXPECT_EQ(fromValueMap(broken, {}), expected);
}

TEST(ChainParamsValueMap, AppliesKnownFiniteEntriesOnly) {
    const ChainParams base = unusualRecord();
    // NaN and infinite values are skipped. So are unknown keys, including band 10 beyond the last
    // band and the empty key. Only the two high-pass entries apply, and slope 2.9 truncates to 2.
    const ChainParams p = fromValueMap(base, {
                                                 {"gate.holdMs", kNaN},
                                                 {"comp.ratio", kInf},
                                                 {"comp.kneeDb", -kInf},
                                                 {"noise.level", kNaN},
                                                 {"gate.bogus", 3},
                                                 {"eq.band10.freq", 300},
                                                 {"", 1},
                                                 {"highPass.freq", 120},
                                                 {"highPass.slope", 2.9},
                                             });
    expectOnlyChanged(base, p, {{"highPass.freq", 120}, {"highPass.slope", 2}}, 0.0);
}

TEST(ChainParamsValueMap, TreatsNumbersBeyondFloatAsInfinite) {
    // 1e300 is finite as a double and so is applied, but it narrows to ±inf in the float field.
    // Sanitize then sends both values to their lower bounds, 20 Hz and 0 ms.
    const ChainParams p =
        fromValueMap(defaultChainParams(), {{"highPass.freq", 1e300}, {"gate.holdMs", -1e300}});
    expectOnlyChanged(defaultChainParams(), p, {{"highPass.freq", 20}, {"gate.holdMs", 0}});
}

TEST(ChainParamsValueMap, SanitizesAfterApplying) {
    // Sanitize runs after the entries are applied: 1000 Hz clamps to 400, 58 Hz snaps to 60 and Q
    // 0 rises to 0.1.
    const ChainParams p = fromValueMap(defaultChainParams(),
                                       {{"highPass.freq", 1000}, {"hum.baseFreq", 58}, {"eq.band2.q", 0}});
    expectOnlyChanged(defaultChainParams(), p,
                      {{"highPass.freq", 400}, {"hum.baseFreq", 60}, {"eq.band2.q", 0.1}});
}

// --- macros -----------------------------------------------------------------------------------

MacroValues neutral() {
    // All eight knobs at 50. At this position applyMacros changes nothing but the high-pass clamp.
    MacroValues m;
    m.fill(50.0f);
    return m;
}

// Builds the expected macros.* entries, because applyMacros stores the knobs it was given in the
// record.
KeyValues macroKeys(const MacroValues& m) {
    const char* names[kMacroCount] = {"warmth",      "bass",  "clarity",     "presence",
                                      "compression", "noise", "naturalness", "output"};
    KeyValues kv;
    for (std::size_t i = 0; i < m.size(); ++i) kv.emplace_back(std::string("macros.") + names[i], m[i]);
    return kv;
}

TEST(ChainParamsMacros, ReadsKnobsInOrder) {
    ChainParams p;
    p.macros = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(macroValues(p), (MacroValues{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(ChainParamsMacros, NeutralKnobsOnlyClampTheHighPass) {
    // Even with neutral knobs the high-pass is limited: 300 Hz comes down to 200 and 30 Hz goes up
    // to 40, while 120 Hz stays.
    for (const auto& [stored, effective] : {std::pair{300.0f, 200.0f}, {30.0f, 40.0f}, {120.0f, 120.0f}}) {
        SCOPED_TRACE(stored);
        ChainParams p = unusualRecord();
        p.macros = {50, 50, 50, 50, 50, 50, 50, 50};
        p.highPass.freq = stored;
        ChainParams expected = p;
        expected.highPass.freq = effective;
        EXPECT_EQ(applyMacros(p, macroValues(p)), expected);
    }
}

TEST(ChainParamsMacros, StoresTheGivenKnobsSanitized) {
    ChainParams p = defaultChainParams();
    p.macros.warmth = 10.0f;
    MacroValues m = neutral();
    m[0] = 130.0f;
    m[7] = 80.0f;
    // Knob 130 is stored as 100. It adds the same 4 dB over the 1 dB warmth base that knob 100
    // adds.
    const ChainParams out = applyMacros(p, m);
    EXPECT_EQ(out.macros.warmth, 100.0f);
    EXPECT_EQ(out.macros.output, 80.0f);
    EXPECT_FLOAT_EQ(out.enhancer.warmthDb, 5.0f);  // 130 acts like 100
}

TEST(ChainParamsMacros, MoveTheirFields) {
    // The knobs to set, by index, and the keys expected to change. The loop adds the macros.*
    // entries.
    struct Case {
        const char* label;
        std::vector<std::pair<std::size_t, float>> knobs;
        KeyValues expected;
    };
    // Base: warmth 1 dB, air 1 dB, presence 1.5 dB, high-pass 80 Hz, comp -22 dB 3:1 +3 dB,
    // de-esser -30 dB, noise level 2, gate -45 dB range 90 dB ratio 2.5.
    const Case cases[] = {
        {"warmth 100", {{0, 100}}, {{"enhancer.warmthDb", 5}, {"enhancer.saturation", 0.25}}},
        {"warmth 75", {{0, 75}}, {{"enhancer.warmthDb", 3}, {"enhancer.saturation", 0.125}}},
        {"warmth 0", {{0, 0}}, {{"enhancer.warmthDb", -3}}},
        {"bass 100", {{1, 100}}, {{"enhancer.bassDb", 5}, {"highPass.freq", 52.7803}}},
        {"bass 0", {{1, 0}}, {{"enhancer.bassDb", -5}, {"highPass.freq", 121.2573}}},
        {"clarity 100",
         {{2, 100}},
         {{"enhancer.warmthDb", -1}, {"enhancer.airDb", 4}, {"enhancer.exciter", 0.3}}},
        {"clarity 0", {{2, 0}}, {{"enhancer.warmthDb", 3}, {"enhancer.airDb", -2}}},
        {"presence 100", {{3, 100}}, {{"enhancer.presenceDb", 5.5}, {"deEsser.thresholdDb", -33}}},
        {"presence 0", {{3, 0}}, {{"enhancer.presenceDb", -2.5}}},
        {"compression 100",
         {{4, 100}},
         {{"comp.thresholdDb", -32}, {"comp.makeupDb", 6}, {"comp.ratio", 4.8}}},
        {"compression 0", {{4, 0}}, {{"comp.thresholdDb", -12}, {"comp.makeupDb", 0}, {"comp.ratio", 1.875}}},
        {"noise 100", {{5, 100}}, {{"noise.level", 3}, {"gate.thresholdDb", -39}, {"gate.rangeDb", 90}}},
        {"noise 0", {{5, 0}}, {{"noise.level", 0}, {"gate.thresholdDb", -51}, {"gate.rangeDb", 36}}},
        {"naturalness 100", {{6, 100}}, {{"gate.ratio", 1.75}, {"comp.ratio", 2.2}, {"noise.level", 1}}},
        {"naturalness 0", {{6, 0}}, {{"enhancer.exciter", 0.2}, {"comp.ratio", 3.9}}},
        {"output 100", {{7, 100}}, {{"output.gainDb", 10}}},
        {"output 0", {{7, 0}}, {{"output.gainDb", -10}}},
        // later steps work on the results of earlier ones
        {"warmth, clarity and naturalness 100",
         {{0, 100}, {2, 100}, {6, 100}},
         {{"enhancer.warmthDb", 3},
          {"enhancer.airDb", 4},
          {"enhancer.saturation", 0},
          {"enhancer.exciter", 0},
          {"gate.ratio", 1.75},
          {"comp.ratio", 2.2},
          {"noise.level", 1}}},
        {"compression and naturalness 100",
         {{4, 100}, {6, 100}},
         {{"comp.thresholdDb", -32},
          {"comp.makeupDb", 6},
          {"comp.ratio", 3.28},
          {"gate.ratio", 1.75},
          {"noise.level", 1}}},
        {"compression and naturalness 0",
         {{4, 0}, {6, 0}},
         {{"comp.thresholdDb", -12},
          {"comp.makeupDb", 0},
          {"comp.ratio", 2.4375},
          {"enhancer.exciter", 0.2}}},
        {"clarity 100, naturalness 0",
         {{2, 100}, {6, 0}},
         {{"enhancer.warmthDb", -1}, {"enhancer.airDb", 4}, {"enhancer.exciter", 0.5}, {"comp.ratio", 3.9}}},
    };
    // As the rows show, knobs move their fields from the neutral 50: warmth ±4 dB (1 becomes 5 or
    // -3), with saturation added only above 50. Presence moves ±4 dB, and compression moves the
    // threshold ∓10 dB and makeup ±3 dB. Bass scales the 80 Hz high-pass by 2^∓0.6, giving 52.78
    // or 121.26 Hz. Compression scales the ratio by 1.6^±1, giving 4.8 or 1.875, and noise 0
    // scales the gate range to 90 × 0.4 = 36.
    const ChainParams base = defaultChainParams();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        MacroValues m = neutral();
        for (const auto& [index, value] : c.knobs) m[index] = value;
        KeyValues expected = c.expected;
        for (const auto& kv : macroKeys(m)) expected.push_back(kv);
        // Naturalness works on what earlier knobs left. At 100 the comp ratio becomes 1 + 0.6·(r −
        // 1), so 3 turns into 2.2 and 4.8 into 3.28, and clarity's exciter 0.3 and warmth's
        // saturation end at 0. At 0 the ratio is multiplied by 1.3, so 1.875 becomes 2.4375, and
        // the 0.2 exciter adds to clarity's 0.3.
        expectOnlyChanged(base, applyMacros(base, m), expected);
    }
}

TEST(ChainParamsMacros, NoiseKnobStepsTheSuppressionLevel) {
    struct Case {
        int level;
        float knob;
        int expected;
    };
    const Case cases[] = {
        {2, 0, 0},  {2, 20, 0}, {2, 21, 1}, {2, 30, 1},  {2, 40, 1},  {2, 41, 2},  {2, 59, 2},
        {1, 60, 2}, {1, 79, 2}, {1, 80, 3}, {1, 100, 3}, {2, 100, 3}, {3, 100, 3}, {0, 0, 0},
    };
    // Read off the rows, the noise knob moves the level in steps, kept within 0..3. It goes two
    // down at 20 or less, one down from 21 to 40, not at all from 41 to 59, one up from 60 to 79
    // and two up from 80.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.level) + " / " + std::to_string(c.knob));
        ChainParams p = defaultChainParams();
        p.noise.level = c.level;
        MacroValues m = neutral();
        m[5] = c.knob;
        EXPECT_EQ(applyMacros(p, m).noise.level, c.expected);
    }
}

TEST(ChainParamsMacros, HighNaturalnessEasesStrongSuppression) {
    struct Case {
        int level;
        float noiseKnob;
        float naturalKnob;
        int expected;
    };
    // The step looks at the level the noise knob left: 1 raised to 3 eases to 2, 3 lowered to 1 stays.
    // A knob of 80 (0.6) is not above 0.6.
    const Case cases[] = {
        {3, 50, 100, 2}, {2, 50, 100, 1}, {1, 50, 100, 1}, {2, 100, 100, 2}, {1, 100, 100, 2},
        {3, 0, 100, 1},  {3, 50, 80, 3},  {3, 50, 81, 2},  {3, 50, 0, 3},
    };
    // Above 80, naturalness lowers a remaining level of 2 or 3 by one step and leaves 1 alone.
    // Example: a level of 1 raised to 3 by noise knob 100 ends at 2.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.level) + " / " + std::to_string(c.naturalKnob));
        ChainParams p = defaultChainParams();
        p.noise.level = c.level;
        MacroValues m = neutral();
        m[5] = c.noiseKnob;
        m[6] = c.naturalKnob;
        EXPECT_EQ(applyMacros(p, m).noise.level, c.expected);
    }
}

TEST(ChainParamsMacros, NoiseKnobScalesTheGateRangeBeforeClamping) {
    ChainParams p = defaultChainParams();
    p.gate.rangeDb = 40.0f;
    MacroValues m = neutral();
    m[5] = 100.0f;
    // Noise knob 100 scales the range by 1.6 before the clamp: 40 × 1.6 = 64, which is under the
    // 90 dB ceiling.
    EXPECT_FLOAT_EQ(applyMacros(p, m).gate.rangeDb, 64.0f);
}

TEST(ChainParamsMacros, SanitizesTheResult) {
    ChainParams p = defaultChainParams();
    p.output.gainDb = 20.0f;
    p.enhancer.saturation = 0.9f;
    MacroValues m = neutral();
    m[7] = 100.0f;
    m[0] = 100.0f;
    // Output 20 dB plus the knob's 10 dB clamps to 24, and saturation 0.9 plus 0.25 clamps to 1.
    const ChainParams out = applyMacros(p, m);
    EXPECT_EQ(out.output.gainDb, 24.0f);
    EXPECT_EQ(out.enhancer.saturation, 1.0f);
}

TEST(ChainParamsMacros, NaNKnobActsLikeItsLowerEnd) {
    MacroValues nanKnob = neutral();
    nanKnob[1] = std::numeric_limits<float>::quiet_NaN();
    MacroValues zeroKnob = neutral();
    zeroKnob[1] = 0.0f;
    // A NaN knob must give exactly the record that a knob at 0 gives.
    EXPECT_EQ(applyMacros(defaultChainParams(), nanKnob), applyMacros(defaultChainParams(), zeroKnob));
}

// --- calibration tweaks ----------------------------------------------------------------------

ChainParams tweakBase() {
    // Base values differ from the defaults so that halving, scaling and the high-pass floor all
    // show up.
    ChainParams p = defaultChainParams();
    p.enhancer.exciter = 0.4f;
    p.enhancer.saturation = 0.6f;
    p.comp.ratio = 5.0f;
    p.highPass.freq = 60.0f;
    return p;
}

TEST(ChainParamsTweak, AdjustsTheTone) {
    struct Case {
        CalibrationTweak kind;
        KeyValues expected;
    };
    // Base: exciter 0.4, saturation 0.6, comp -22 dB 5:1 +3 dB, warmth 1 dB, air 1 dB,
    // presence 1.5 dB, high-pass 60 Hz, noise level 2, gate -45 dB range 90 dB.
    const Case cases[] = {
        {CalibrationTweak::KeepNatural,
         {{"enhancer.exciter", 0.2}, {"enhancer.saturation", 0.3}, {"comp.ratio", 3.8}}},
        {CalibrationTweak::Warmer,
         {{"enhancer.warmthDb", 2.5}, {"enhancer.airDb", 0.5}, {"enhancer.saturation", 0.7}}},
        {CalibrationTweak::Stronger,
         {{"comp.thresholdDb", -25},
          {"comp.ratio", 5.5},
          {"comp.makeupDb", 4.5},
          {"enhancer.presenceDb", 2.5}}},
        {CalibrationTweak::Clearer,
         {{"enhancer.presenceDb", 3}, {"enhancer.airDb", 2}, {"eq.band2.gainDb", -1}}},
        {CalibrationTweak::MoreBass, {{"enhancer.bassDb", 2}, {"highPass.freq", 50}}},  // 45 floored at 50
        {CalibrationTweak::LessNoise, {{"noise.level", 3}, {"gate.rangeDb", 90}, {"gate.thresholdDb", -42}}},
    };
    const ChainParams base = tweakBase();
    // From the rows: KeepNatural halves exciter and saturation and takes the ratio from 5 to 3.8.
    // Warmer adds 1.5 dB warmth and 0.1 saturation and removes 0.5 dB air. Stronger lowers the
    // threshold 3 dB and adds 0.5 ratio, 1.5 dB makeup and 1 dB presence. Clearer adds 1.5 dB
    // presence and 1 dB air and cuts band 2 by 1 dB. MoreBass adds 2 dB bass and lowers the
    // high-pass 15 Hz. LessNoise raises the level one step and the threshold 3 dB.
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        ChainParams p = base;
        applyCalibrationTweak(p, c.kind);
        expectOnlyChanged(base, p, c.expected);
    }
}

TEST(ChainParamsTweak, IsCumulative) {
    const ChainParams base = tweakBase();
    ChainParams p = base;
    applyCalibrationTweak(p, CalibrationTweak::Warmer);
    applyCalibrationTweak(p, CalibrationTweak::Warmer);
    // Two Warmer steps add up: warmth 1 → 4, air 1 → 0 and saturation 0.6 → 0.8.
    expectOnlyChanged(base, p,
                      {{"enhancer.warmthDb", 4}, {"enhancer.airDb", 0}, {"enhancer.saturation", 0.8}});

    ChainParams q = base;
    q.highPass.freq = 100.0f;
    applyCalibrationTweak(q, CalibrationTweak::MoreBass);
    applyCalibrationTweak(q, CalibrationTweak::MoreBass);
    // Starting from 100 Hz, the 50 Hz floor is not reached: 100 → 85 → 70, while bass goes 0 → 2 →
    // 4.
    EXPECT_FLOAT_EQ(q.highPass.freq, 70.0f);
    EXPECT_FLOAT_EQ(q.enhancer.bassDb, 4.0f);
}

TEST(ChainParamsTweak, LessNoiseStopsAtStrongest) {
    ChainParams p = defaultChainParams();
    p.noise.level = 3;
    p.gate.rangeDb = 40.0f;
    applyCalibrationTweak(p, CalibrationTweak::LessNoise);
    // Level 3 cannot rise further, but the range still grows, from 40 to 46 dB.
    EXPECT_EQ(p.noise.level, 3);
    EXPECT_FLOAT_EQ(p.gate.rangeDb, 46.0f);
}

TEST(ChainParamsTweak, UnknownKindOnlySanitizes) {
    // These kinds match no tweak, so the record is only sanitized. The 1000 Hz high-pass clamps to
    // 400 and nothing else changes.
    for (const int kind : {-1, 6, 42}) {
        ChainParams p = tweakBase();
        p.highPass.freq = 1000.0f;
        ChainParams expected = tweakBase();
        expected.highPass.freq = 400.0f;
        applyCalibrationTweak(p, static_cast<CalibrationTweak>(kind));
        EXPECT_EQ(p, expected) << kind;
    }
}

}  // namespace
}  // namespace vmp
