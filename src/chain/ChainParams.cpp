/*
 * Keeps every chain setting inside a fixed range, maps the whole record to and from a flat
 * name-to-number table, and derives effective settings from the eight macro knobs and the
 * calibration buttons. A registry of getter and setter pairs, built once on first use, drives both
 * directions of the table; loading copies a base record, writes each known finite entry through
 * its setter, then sanitizes. The macro path turns each knob into a signed amount, applies the
 * adjustments in a fixed order on a copy, then sanitizes. Later adjustments read values that
 * earlier ones already changed, so reordering the calls changes the result.
 */
#include "ChainParams.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vmp {

namespace {

// ---------------------------------------------------------------------------
// Ranges

void clampFloat(float& value, float lo, float hi) {
    // A non-finite value carries no usable magnitude, so it falls back to the safe end.
    value = std::isfinite(value) ? std::clamp(value, lo, hi) : lo;
}

// Integers cannot be NaN, so a plain clamp is enough here.
void clampInt(int& value, int lo, int hi) {
    value = std::clamp(value, lo, hi);
}

void sanitizeGroup(ChainParams::Input& in) {
    clampFloat(in.gainDb, -24.0f, 36.0f);
    // Channel has three valid values, 0, 1 and 2.
    clampInt(in.channel, 0, 2);
}

void sanitizeGroup(ChainParams::HighPass& hp) {
    clampFloat(hp.freq, 20.0f, 400.0f);
    clampInt(hp.slope, 1, 2);
}

void sanitizeGroup(ChainParams::Hum& hum) {
    // Only the two mains frequencies exist; anything unreadable means 50 Hz.
    hum.baseFreq = hum.baseFreq >= 55.0f ? 60.0f : 50.0f;
    // A harmonic count of 0 becomes 1, so the hum stage always has at least the base frequency.
    clampInt(hum.harmonics, 1, 6);
}

void sanitizeGroup(ChainParams::Noise& noise) {
    // The 0 … 3 range is the same one applyNoise and LessNoise keep.
    clampInt(noise.level, 0, 3);
    clampInt(noise.engine, 0, 1);
}

void sanitizeGroup(ChainParams::Gate& gate) {
    clampInt(gate.mode, 0, 1);
    clampFloat(gate.minOpenMs, 0.0f, 60.0f);
    clampFloat(gate.lookaheadMs, 0.0f, 30.0f);
    clampFloat(gate.thresholdDb, -90.0f, 0.0f);
    clampFloat(gate.hysteresisDb, 0.0f, 12.0f);
    clampFloat(gate.attackMs, 0.1f, 50.0f);
    clampFloat(gate.holdMs, 0.0f, 1000.0f);
    clampFloat(gate.releaseMs, 5.0f, 2000.0f);
    clampFloat(gate.rangeDb, 0.0f, 90.0f);
    clampFloat(gate.ratio, 1.0f, 20.0f);
}

// Type 0 … 6 covers exactly the seven EqBandType values, Bell through Notch.
void sanitizeGroup(EqBand& band) {
    clampInt(band.type, 0, 6);
    clampFloat(band.freq, 20.0f, 20000.0f);
    clampFloat(band.gainDb, -18.0f, 18.0f);
    clampFloat(band.q, 0.1f, 18.0f);
}

void sanitizeGroup(ChainParams::DeEsser& de) {
    clampInt(de.mode, 0, 1);
    clampFloat(de.freq, 2000.0f, 12000.0f);
    clampFloat(de.thresholdDb, -60.0f, 0.0f);
    clampFloat(de.maxReductionDb, 0.0f, 18.0f);
}

void sanitizeGroup(ChainParams::Comp& comp) {
    clampInt(comp.style, 0, 5);
    clampFloat(comp.thresholdDb, -60.0f, 0.0f);
    clampFloat(comp.ratio, 1.0f, 20.0f);
    clampFloat(comp.attackMs, 0.05f, 200.0f);
    clampFloat(comp.releaseMs, 5.0f, 2000.0f);
    clampFloat(comp.kneeDb, 0.0f, 24.0f);
    clampFloat(comp.makeupDb, -12.0f, 24.0f);
}

void sanitizeGroup(ChainParams::Enhancer& enh) {
    clampFloat(enh.presenceDb, -12.0f, 12.0f);
    clampFloat(enh.warmthDb, -12.0f, 12.0f);
    clampFloat(enh.bassDb, -12.0f, 12.0f);
    clampFloat(enh.airDb, -12.0f, 12.0f);
    clampFloat(enh.exciter, 0.0f, 1.0f);
    clampFloat(enh.saturation, 0.0f, 1.0f);
    clampInt(enh.satType, 0, 1);
}

void sanitizeGroup(ChainParams::Leveler& lev) {
    clampFloat(lev.targetDb, -40.0f, -6.0f);
    clampFloat(lev.maxGainDb, 0.0f, 18.0f);
}

void sanitizeGroup(ChainParams::Limiter& lim) {
    clampFloat(lim.ceilingDb, -12.0f, 0.0f);
    clampFloat(lim.releaseMs, 5.0f, 1000.0f);
    clampFloat(lim.lookaheadMs, 0.1f, 5.0f);
}

void sanitizeGroup(ChainParams::Macros& macros) {
    // A braced list of pointers lets one loop reach all eight knobs, which have separate names
    // rather than an array.
    for (float* knob : {&macros.warmth, &macros.bass, &macros.clarity, &macros.presence, &macros.compression,
                        &macros.noise, &macros.naturalness, &macros.output})
        clampFloat(*knob, 0.0f, 100.0f);
}

// ---------------------------------------------------------------------------
// Registry

enum class IntSetter { RoundHalfAway, Truncate };

// Rounded or truncated doubles may still lie outside int or be NaN; converting those is undefined.
// NaN becomes the lowest int so that sanitize maps it to the lower bound, as it does for floats.
int saturatingInt(double integral) {
    // Clamping in double first keeps the cast defined; for example 3e9 becomes 2147483647 instead
    // of an undefined conversion.
    if (std::isnan(integral)) return std::numeric_limits<int>::min();
    constexpr double lo = std::numeric_limits<int>::min();
    constexpr double hi = std::numeric_limits<int>::max();
    return static_cast<int>(std::clamp(integral, lo, hi));
}

// Any value from 0.5 up counts as on: 0.4 gives false and 1.0 gives true. The unused mode keeps
// all three overloads callable alike from the templates.
void assignNumber(bool& dst, double v, IntSetter) {
    dst = v >= 0.5;
}

// Narrowing a double beyond float's range is undefined; give the infinity IEEE rounding would.
void assignNumber(float& dst, double v, IntSetter) {
    constexpr double max = std::numeric_limits<float>::max();
    constexpr float inf = std::numeric_limits<float>::infinity();
    dst = v > max ? inf : v < -max ? -inf : static_cast<float>(v);
}

// std::round rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3; Truncate drops the
// fraction, so 2.9 gives 2.
void assignNumber(int& dst, double v, IntSetter mode) {
    dst = saturatingInt(mode == IntSetter::Truncate ? std::trunc(v) : std::round(v));
}

// Group is a pointer to a ChainParams member and Member a pointer into that group; as template
// arguments they need no capture, so both lambdas stay captureless.
template <auto Group, auto Member, IntSetter Mode = IntSetter::RoundHalfAway>
Field memberField(const char* key) {
    return {key, [](const ChainParams& p) { return static_cast<double>((p.*Group).*Member); },
            [](ChainParams& p, double v) { assignNumber((p.*Group).*Member, v, Mode); }};
}

template <auto Member>
Field bandField(int band, const char* member) {
    // The caller loop keeps band between 0 and kEqBandCount - 1; the lambdas index the array
    // without a check.
    const auto index = static_cast<std::size_t>(band);
    // Builds keys such as "eq.band3.freq", so the bands' keys differ only by index.
    return {"eq.band" + std::to_string(band) + "." + member,
            [index](const ChainParams& p) { return static_cast<double>(p.eq.band[index].*Member); },
            [index](ChainParams& p, double v) {
                assignNumber(p.eq.band[index].*Member, v, IntSetter::RoundHalfAway);
            }};
}

// Spells each key from the member it reaches, so key and member cannot drift apart.
#define VMP_FIELD(group, member, ...)                                                                   \
    memberField<&ChainParams::group, &decltype(ChainParams::group)::member __VA_OPT__(, ) __VA_ARGS__>( \
        #group "." #member)

// fromValueMap applies entries in this order; new fields go at the end, existing ones never move.
std::vector<Field> buildRegistry() {
    // Every group.member pair occurs once, so no two fields share a key.
    std::vector<Field> registry{
        VMP_FIELD(input, gainDb),
        VMP_FIELD(input, channel),
        VMP_FIELD(input, mute),
        VMP_FIELD(highPass, enabled),
        VMP_FIELD(highPass, freq),
        VMP_FIELD(highPass, slope, IntSetter::Truncate),
        VMP_FIELD(hum, enabled),
        VMP_FIELD(hum, baseFreq),
        VMP_FIELD(hum, harmonics, IntSetter::Truncate),
        VMP_FIELD(noise, level),
        VMP_FIELD(noise, engine),
        VMP_FIELD(gate, enabled),
        VMP_FIELD(gate, thresholdDb),
        VMP_FIELD(gate, hysteresisDb),
        VMP_FIELD(gate, attackMs),
        VMP_FIELD(gate, holdMs),
        VMP_FIELD(gate, releaseMs),
        VMP_FIELD(gate, rangeDb),
        VMP_FIELD(gate, ratio),
        VMP_FIELD(gate, mode),
        VMP_FIELD(gate, minOpenMs),
        VMP_FIELD(gate, lookaheadMs),
        VMP_FIELD(eq, enabled),
        VMP_FIELD(deEsser, enabled),
        VMP_FIELD(deEsser, mode),
        VMP_FIELD(deEsser, freq),
        VMP_FIELD(deEsser, thresholdDb),
        VMP_FIELD(deEsser, maxReductionDb),
        VMP_FIELD(comp, enabled),
        VMP_FIELD(comp, style),
        VMP_FIELD(comp, thresholdDb),
        VMP_FIELD(comp, ratio),
        VMP_FIELD(comp, attackMs),
        VMP_FIELD(comp, releaseMs),
        VMP_FIELD(comp, kneeDb),
        VMP_FIELD(comp, makeupDb),
        VMP_FIELD(comp, autoMakeup),
        VMP_FIELD(enhancer, enabled),
        VMP_FIELD(enhancer, presenceDb),
        VMP_FIELD(enhancer, warmthDb),
        VMP_FIELD(enhancer, bassDb),
        VMP_FIELD(enhancer, airDb),
        VMP_FIELD(enhancer, exciter),
        VMP_FIELD(enhancer, saturation),
        VMP_FIELD(enhancer, satType),
        VMP_FIELD(leveler, enabled),
        VMP_FIELD(leveler, targetDb),
        VMP_FIELD(leveler, maxGainDb),
        VMP_FIELD(limiter, enabled),
        VMP_FIELD(limiter, ceilingDb),
        VMP_FIELD(limiter, releaseMs),
        VMP_FIELD(limiter, lookaheadMs),
        VMP_FIELD(output, gainDb),
        VMP_FIELD(macros, warmth),
        VMP_FIELD(macros, bass),
        VMP_FIELD(macros, clarity),
        VMP_FIELD(macros, presence),
        VMP_FIELD(macros, compression),
        VMP_FIELD(macros, noise),
        VMP_FIELD(macros, naturalness),
        VMP_FIELD(macros, output),
    };
    // The five fields of each of the ten bands follow all group fields, band 0 first.
    for (int band = 0; band < kEqBandCount; ++band) {
        registry.push_back(bandField<&EqBand::enabled>(band, "enabled"));
        registry.push_back(bandField<&EqBand::type>(band, "type"));
        registry.push_back(bandField<&EqBand::freq>(band, "freq"));
        registry.push_back(bandField<&EqBand::gainDb>(band, "gainDb"));
        registry.push_back(bandField<&EqBand::q>(band, "q"));
    }
    return registry;
}

#undef VMP_FIELD

// ---------------------------------------------------------------------------
// Macros

// Knob position 0 … 100 as a signed amount -1 … +1. A non-finite knob counts as its lower end,
// which is also where sanitize puts it.
float macroAmount(float knob) {
    // Worked values: 50 gives 0, 75 gives +0.5, 0 gives -1; the clamp caps knobs beyond 0 … 100 at
    // ±1.
    return std::isfinite(knob) ? std::clamp((knob - 50.0f) / 50.0f, -1.0f, 1.0f) : -1.0f;
}

// At w = +1 warmth rises 4 dB and saturation 0.25; a negative amount lowers warmth but never
// reduces saturation.
void applyWarmth(ChainParams& p, float w) {
    p.enhancer.warmthDb += 4.0f * w;
    p.enhancer.saturation += 0.25f * std::max(w, 0.0f);
}

// At b = +1 the bass gains 5 dB and an 80 Hz high-pass moves to about 52.8 Hz (80 × 2^-0.6); at b
// = -1 it moves to about 121 Hz.
void applyBass(ChainParams& p, float b) {
    p.enhancer.bassDb += 5.0f * b;
    // Clamped even at neutral: outside 40 … 200 Hz the high-pass either does nothing or eats the voice.
    p.highPass.freq = std::clamp(p.highPass.freq * std::exp2(-0.6f * b), 40.0f, 200.0f);
}

// At c = +1 warmth drops 2 dB, air rises 3 dB and the exciter gains 0.3; the exciter only grows on
// the positive side.
void applyClarity(ChainParams& p, float c) {
    p.enhancer.warmthDb -= 2.0f * c;
    p.enhancer.airDb += 3.0f * c;
    p.enhancer.exciter += 0.3f * std::max(c, 0.0f);
}

// More presence also lowers the de-esser threshold, up to 3 dB at pr = +1, so the extra brightness
// is de-essed harder.
void applyPresence(ChainParams& p, float pr) {
    p.enhancer.presenceDb += 4.0f * pr;
    p.deEsser.thresholdDb -= 3.0f * std::max(pr, 0.0f);
}

// At k = +1 threshold falls 10 dB, make-up rises 3 dB and a ratio of 3 becomes 4.8; at k = -1 it
// becomes 1.875, and the max keeps it at 1 or above.
void applyCompression(ChainParams& p, float k) {
    p.comp.thresholdDb -= 10.0f * k;
    p.comp.makeupDb += 3.0f * k;
    p.comp.ratio = std::max(p.comp.ratio * std::pow(1.6f, k), 1.0f);
}

// The level moves in steps: z at or below -0.6 subtracts 2, -0.6 < z ≤ -0.2 subtracts 1, matching
// steps add on the positive side, and |z| < 0.2 leaves it alone.
void applyNoise(ChainParams& p, float z) {
    int level = p.noise.level;
    if (z <= -0.6f)
        level -= 2;
    else if (z <= -0.2f)
        level -= 1;
    if (z >= 0.6f)
        level += 2;
    else if (z >= 0.2f)
        level += 1;
    p.noise.level = std::clamp(level, 0, 3);
    // At z = +1 the threshold rises 6 dB and a 90 dB range grows to 144 dB, which sanitize later
    // cuts back to 90; at z = -1 the range becomes 36 dB.
    p.gate.thresholdDb += 6.0f * z;
    p.gate.rangeDb *= 1.0f + 0.6f * z;
}

// Runs after applyCompression and applyNoise, so it works on their adjusted ratio and level. At u
// = +1 a gate ratio of 2.5 becomes 1.75, a compressor ratio of 3 becomes 2.2, and exciter and
// saturation reach 0. At u = -1 the exciter gains 0.2 and the compressor ratio grows by 30 %; u =
// 0 changes nothing.
void applyNaturalness(ChainParams& p, float u) {
    if (u > 0.0f) {
        p.gate.ratio = (1.0f - 0.5f * u) * (p.gate.ratio - 1.0f) + 1.0f;
        p.comp.ratio = (1.0f - 0.4f * u) * (p.comp.ratio - 1.0f) + 1.0f;
        p.enhancer.exciter *= 1.0f - u;
        p.enhancer.saturation *= 1.0f - u;
        if (u > 0.6f && p.noise.level > 1) p.noise.level -= 1;
    } else {
        p.enhancer.exciter -= 0.2f * u;
        p.comp.ratio *= 1.0f - 0.3f * u;
    }
}

}  // namespace

// All ten bands start enabled at 0 dB gain, so the equaliser is flat until a band gain changes.
ChainParams defaultChainParams() {
    struct Layout {
        EqBandType type;
        float freq;
        float q;
    };
    static constexpr std::array<Layout, kEqBandCount> kLayout{{
        {EqBandType::LowShelf, 100.0f, 0.7f},
        {EqBandType::Bell, 200.0f, 1.0f},
        {EqBandType::Bell, 350.0f, 1.2f},
        {EqBandType::Bell, 500.0f, 1.2f},
        {EqBandType::Bell, 800.0f, 1.2f},
        {EqBandType::Bell, 1500.0f, 1.2f},
        {EqBandType::Bell, 3000.0f, 1.2f},
        {EqBandType::Bell, 5000.0f, 1.2f},
        {EqBandType::Bell, 8000.0f, 1.2f},
        {EqBandType::HighShelf, 12000.0f, 0.7f},
    }};
    ChainParams params;
    // kLayout's size is kEqBandCount by its type, so every band gets an entry.
    for (std::size_t i = 0; i < kLayout.size(); ++i)
        params.eq.band[i] =
            EqBand{true, static_cast<int>(kLayout[i].type), kLayout[i].freq, 0.0f, kLayout[i].q};
    return params;
}

void sanitize(ChainParams& params) {
    sanitizeGroup(params.input);
    sanitizeGroup(params.highPass);
    sanitizeGroup(params.hum);
    sanitizeGroup(params.noise);
    sanitizeGroup(params.gate);
    for (EqBand& band : params.eq.band) sanitizeGroup(band);
    sanitizeGroup(params.deEsser);
    sanitizeGroup(params.comp);
    sanitizeGroup(params.enhancer);
    sanitizeGroup(params.leveler);
    sanitizeGroup(params.limiter);
    // The output group holds one field, so it is clamped here instead of through an overload.
    clampFloat(params.output.gainDb, -24.0f, 24.0f);
    sanitizeGroup(params.macros);
}

const std::vector<Field>& fields() {
    // A function-local static is initialised exactly once, and the language makes that first
    // initialisation thread-safe.
    static const std::vector<Field> registry = buildRegistry();
    return registry;
}

std::map<std::string, double> toValueMap(const ChainParams& params) {
    std::map<std::string, double> values;
    for (const Field& field : fields()) values.emplace(field.name, field.get(params));
    return values;
}

// Keys missing from the map or holding NaN or infinity keep base's value; keys the registry does
// not know are ignored.
ChainParams fromValueMap(const ChainParams& base, const std::map<std::string, double>& values) {
    ChainParams params = base;
    for (const Field& field : fields()) {
        const auto it = values.find(field.name);
        if (it != values.end() && std::isfinite(it->second)) field.set(params, it->second);
    }
    // Sanitizing after all writes means a stored value outside its range is clamped, not rejected.
    sanitize(params);
    return params;
}

MacroValues macroValues(const ChainParams& params) {
    const ChainParams::Macros& m = params.macros;
    return {m.warmth, m.bass, m.clarity, m.presence, m.compression, m.noise, m.naturalness, m.output};
}

ChainParams applyMacros(const ChainParams& params, const MacroValues& macros) {
    ChainParams p = params;
    // Stores the knob positions in the result, so it records which macros produced it.
    p.macros = {macros[0], macros[1], macros[2], macros[3], macros[4], macros[5], macros[6], macros[7]};
    applyWarmth(p, macroAmount(macros[0]));
    applyBass(p, macroAmount(macros[1]));
    applyClarity(p, macroAmount(macros[2]));
    applyPresence(p, macroAmount(macros[3]));
    applyCompression(p, macroAmount(macros[4]));
    applyNoise(p, macroAmount(macros[5]));
    applyNaturalness(p, macroAmount(macros[6]));
    // The output knob adds up to ±10 dB straight to the output gain.
    p.output.gainDb += 10.0f * macroAmount(macros[7]);
    sanitize(p);
    return p;
}

// Each tweak is relative to the current values, so pressing the same one repeatedly keeps nudging
// until sanitize's bounds stop it.
void applyCalibrationTweak(ChainParams& params, CalibrationTweak kind) {
    ChainParams::Enhancer& enh = params.enhancer;
    ChainParams::Comp& comp = params.comp;
    // An unknown kind (a stale stored button index) falls through to the sanitize below.
    switch (kind) {
        case CalibrationTweak::KeepNatural:
            enh.exciter *= 0.5f;
            enh.saturation *= 0.5f;
            // Keeps 70 % of the ratio above 1: a ratio of 3 becomes 2.4.
            comp.ratio = (comp.ratio - 1.0f) * 0.7f + 1.0f;
            break;
        case CalibrationTweak::Warmer:
            enh.warmthDb += 1.5f;
            enh.airDb -= 0.5f;
            enh.saturation += 0.1f;
            break;
        case CalibrationTweak::Stronger:
            comp.thresholdDb -= 3.0f;
            comp.ratio += 0.5f;
            comp.makeupDb += 1.5f;
            enh.presenceDb += 1.0f;
            break;
        case CalibrationTweak::Clearer:
            enh.presenceDb += 1.5f;
            enh.airDb += 1.0f;
            // Band index 2 is the 350 Hz bell in the default layout.
            params.eq.band[2].gainDb -= 1.0f;
            break;
        case CalibrationTweak::MoreBass:
            enh.bassDb += 2.0f;
            // An 80 Hz high-pass drops to 65 Hz; it never goes below 50 Hz through this tweak.
            params.highPass.freq = std::max(params.highPass.freq - 15.0f, 50.0f);
            break;
        case CalibrationTweak::LessNoise:
            if (params.noise.level < 3) params.noise.level += 1;
            params.gate.rangeDb += 6.0f;
            params.gate.thresholdDb += 3.0f;
            break;
    }
    sanitize(params);
}

}  // namespace vmp
