/*
 * Declares the complete settings record of the voice chain as nested groups, each with its
 * defaults and a defaulted equality, plus the stored-field registry type and the functions that
 * sanitize, store, load and derive settings. The defaulted operator== compares every member, so
 * whole records or single groups can be compared to detect a change. Integers such as EqBand::type
 * and Comp::style hold enum values as plain int, which is why sanitize must clamp them into the
 * enum's range.
 */
#pragma once

#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vmp {

// Values 0 … 6 in this order; EqBand::type stores them as int and sanitize clamps to 0 … 6.
enum class EqBandType : int { Bell = 0, LowShelf, HighShelf, HighPass, LowPass, BandPass, Notch };

// A value-initialised band is disabled, a bell at 1 kHz; defaultChainParams replaces these.
struct EqBand {
    bool enabled = false;
    int type = 0;  // EqBandType
    float freq = 1000.0f;
    float gainDb = 0.0f;
    float q = 1.0f;

    bool operator==(const EqBand&) const = default;
};

// Sizes the band array, the default layout and the registry's band loop alike.
constexpr int kEqBandCount = 10;
// Must equal the eight Macros members, since applyMacros reads indices 0 … 7.
constexpr int kMacroCount = 8;

// Every setting of the voice chain. A plain value record: copied by value into
// the lock-free hand-over, so it must never hold pointers or heap data.
struct ChainParams {
    struct Input {
        float gainDb = 0.0f;
        int channel = 0;
        bool mute = false;
        bool operator==(const Input&) const = default;
    } input;

    // Slope is kept at 1 or 2 and is truncated, not rounded, when loaded.
    struct HighPass {
        bool enabled = true;
        float freq = 80.0f;
        int slope = 2;
        bool operator==(const HighPass&) const = default;
    } highPass;

    // baseFreq is snapped to exactly 50 or 60 by sanitize.
    struct Hum {
        bool enabled = false;
        float baseFreq = 50.0f;
        int harmonics = 4;
        bool operator==(const Hum&) const = default;
    } hum;

    struct Noise {
        int level = 2;
        int engine = 1;
        bool operator==(const Noise&) const = default;
    } noise;

    // Sanitize keeps thresholdDb at -90 … 0, rangeDb at 0 … 90 and ratio at 1 … 20.
    struct Gate {
        bool enabled = true;
        int mode = 1;
        float minOpenMs = 10.0f;
        float lookaheadMs = 10.0f;
        float thresholdDb = -45.0f;
        float hysteresisDb = 4.0f;
        float attackMs = 1.0f;
        float holdMs = 250.0f;
        float releaseMs = 120.0f;
        float rangeDb = 90.0f;
        float ratio = 2.5f;
        bool operator==(const Gate&) const = default;
    } gate;

    struct Eq {
        bool enabled = true;
        std::array<EqBand, kEqBandCount> band{};
        bool operator==(const Eq&) const = default;
    } eq;

    struct DeEsser {
        bool enabled = true;
        int mode = 0;
        float freq = 6500.0f;
        float thresholdDb = -30.0f;
        float maxReductionDb = 8.0f;
        bool operator==(const DeEsser&) const = default;
    } deEsser;

    // style indexes CompressorStyle; when autoMakeup is set, the compressor ignores makeupDb and
    // computes its own.
    struct Comp {
        bool enabled = true;
        int style = 2;
        float thresholdDb = -22.0f;
        float ratio = 3.0f;
        float attackMs = 8.0f;
        float releaseMs = 120.0f;
        float kneeDb = 6.0f;
        float makeupDb = 3.0f;
        bool autoMakeup = false;
        bool operator==(const Comp&) const = default;
    } comp;

    struct Enhancer {
        bool enabled = true;
        float presenceDb = 1.5f;
        float warmthDb = 1.0f;
        float bassDb = 0.0f;
        float airDb = 1.0f;
        float exciter = 0.0f;
        float saturation = 0.0f;
        int satType = 0;
        bool operator==(const Enhancer&) const = default;
    } enhancer;

    struct Leveler {
        bool enabled = false;
        float targetDb = -20.0f;
        float maxGainDb = 9.0f;
        bool operator==(const Leveler&) const = default;
    } leveler;

    struct Limiter {
        bool enabled = true;
        float ceilingDb = -1.0f;
        float releaseMs = 60.0f;
        float lookaheadMs = 1.5f;
        bool operator==(const Limiter&) const = default;
    } limiter;

    struct Output {
        float gainDb = 0.0f;
        bool operator==(const Output&) const = default;
    } output;

    // 50 is the neutral position, where macroAmount gives 0 and the macros change nothing.
    struct Macros {
        float warmth = 50.0f;
        float bass = 50.0f;
        float clarity = 50.0f;
        float presence = 50.0f;
        float compression = 50.0f;
        float noise = 50.0f;
        float naturalness = 50.0f;
        float output = 50.0f;
        bool operator==(const Macros&) const = default;
    } macros;

    bool operator==(const ChainParams&) const = default;
};

// Macro positions in the order of ChainParams::Macros.
using MacroValues = std::array<float, kMacroCount>;

// name is the storage key; get widens the member to double and set narrows it back with the
// member's rounding.
struct Field {
    std::string name;
    std::function<double(const ChainParams&)> get;
    std::function<void(ChainParams&, double)> set;
};

// Values 0 … 5 in this order, as stored button indices.
enum class CalibrationTweak : int { KeepNatural = 0, Warmer, Stronger, Clearer, MoreBass, LessNoise };

// The constructor values with the standard ten-band equaliser layout.
ChainParams defaultChainParams();

// Forces every ranged field into its valid range.
void sanitize(ChainParams& params);

// The registry of all stored fields, in storage order; built once, thread-safe.
const std::vector<Field>& fields();

// Holds one entry per registry field.
std::map<std::string, double> toValueMap(const ChainParams& params);

// Starts from base, applies every known finite entry, then sanitizes.
ChainParams fromValueMap(const ChainParams& base, const std::map<std::string, double>& values);

// Knob positions in MacroValues order, the order applyMacros reads them.
MacroValues macroValues(const ChainParams& params);

// The effective parameters handed to the audio engine.
ChainParams applyMacros(const ChainParams& params, const MacroValues& macros);

// Applies one nudge and sanitizes; the record is changed in place.
void applyCalibrationTweak(ChainParams& params, CalibrationTweak kind);

}  // namespace vmp
