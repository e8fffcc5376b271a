/*
 * Builds the read-only factory preset list. Each kRecipes entry pairs an id, a name and a
 * description with a function that edits a fresh copy of the default parameters. buildPresets
 * applies that edit, runs the result through sanitize and stores it in table order, and
 * factoryPresets builds the list once and returns the same vector afterwards.
 */
#include "FactoryPresets.h"

namespace vmp {

namespace {

// Each preset is a small edit of the defaults. Values equal to the default are still written out
// so that a preset reads as its own complete definition.
struct Recipe {
    const char* id;
    const char* name;
    const char* description;
    // Changes only the fields it names; every other field keeps its default value.
    void (*change)(ChainParams&);
};

void naturalStudio(ChainParams& p) {
    p.noise.level = 2;
    p.gate.thresholdDb = -48.0f;
    p.comp.thresholdDb = -20.0f;
    p.comp.ratio = 2.5f;
    p.comp.makeupDb = 2.5f;
    p.enhancer.presenceDb = 1.0f;
    p.enhancer.airDb = 1.0f;
    p.enhancer.warmthDb = 0.5f;
}

void deepBroadcast(ChainParams& p) {
    p.highPass.freq = 70.0f;
    p.enhancer.bassDb = 3.0f;
    p.enhancer.warmthDb = 2.5f;
    p.enhancer.presenceDb = 2.0f;
    // In Enhancer::process, 0.2 gives a curve factor k = 1 + 4·0.2 = 1.8 and keeps 0.9 of the dry
    // signal against 0.1 of the curve.
    p.enhancer.saturation = 0.2f;
    // Any satType other than 1 selects the biased tanh curve, whose offset the enhancer's DC
    // blocker then removes.
    p.enhancer.satType = 0;
    // Only the third EQ band, index 2, is changed here.
    p.eq.band[2].gainDb = -2.0f;
    p.eq.band[2].q = 1.2f;
    p.comp.style = 1;
    p.comp.thresholdDb = -24.0f;
    p.comp.ratio = 4.0f;
    p.comp.attackMs = 5.0f;
    p.comp.releaseMs = 150.0f;
    p.comp.makeupDb = 5.0f;
    p.deEsser.thresholdDb = -32.0f;
}

void podcastPro(ChainParams& p) {
    p.comp.thresholdDb = -24.0f;
    p.comp.ratio = 3.5f;
    p.comp.makeupDb = 4.0f;
    // One of three recipes that turn on the leveler, and the only one that also sets its target.
    p.leveler.enabled = true;
    p.leveler.targetDb = -20.0f;
    p.enhancer.presenceDb = 2.0f;
    p.eq.band[2].gainDb = -1.5f;
    p.deEsser.maxReductionDb = 8.0f;
}

void gamingPro(ChainParams& p) {
    p.highPass.freq = 120.0f;
    p.noise.level = 3;
    p.gate.thresholdDb = -40.0f;
    p.gate.minOpenMs = 18.0f;
    p.comp.style = 3;
    p.comp.thresholdDb = -20.0f;
    p.comp.ratio = 4.0f;
    p.comp.makeupDb = 4.0f;
    p.enhancer.presenceDb = 3.0f;
    // A gain of exactly 0 makes Enhancer::process skip the warmth filter altogether rather than
    // run it flat.
    p.enhancer.warmthDb = 0.0f;
    // A negative value cuts with the low shelf at 110 Hz instead of boosting.
    p.enhancer.bassDb = -2.0f;
    p.enhancer.airDb = 0.5f;
}

void streamingStudio(ChainParams& p) {
    p.enhancer.presenceDb = 2.5f;
    p.enhancer.airDb = 2.0f;
    // The exciter adds at most tanh(…)·0.15·0.3 = 0.045 to each sample.
    p.enhancer.exciter = 0.3f;
    p.comp.style = 1;
    p.comp.thresholdDb = -22.0f;
    p.comp.ratio = 3.5f;
    p.comp.makeupDb = 4.0f;
    p.leveler.enabled = true;
}

void warmVoice(ChainParams& p) {
    p.enhancer.warmthDb = 3.5f;
    p.enhancer.bassDb = 2.0f;
    p.enhancer.airDb = 0.0f;
    p.enhancer.presenceDb = 0.5f;
    p.enhancer.saturation = 0.3f;
    // satType 1 selects the symmetric tanh curve, with no bias term.
    p.enhancer.satType = 1;
    p.comp.style = 4;
    p.comp.thresholdDb = -22.0f;
    p.comp.ratio = 3.0f;
    p.deEsser.thresholdDb = -34.0f;
}

void crystalClear(ChainParams& p) {
    p.highPass.freq = 100.0f;
    p.eq.band[2].gainDb = -2.5f;
    p.eq.band[2].q = 1.0f;
    // Boosts the 4 kHz bell (Q 0.9) by 3.5 dB, well inside the enhancer's ±12 dB limit.
    p.enhancer.presenceDb = 3.5f;
    p.enhancer.warmthDb = 0.0f;
    p.enhancer.airDb = 3.0f;
    p.enhancer.exciter = 0.4f;
    p.comp.thresholdDb = -20.0f;
    p.comp.ratio = 3.0f;
    p.deEsser.thresholdDb = -32.0f;
    p.deEsser.maxReductionDb = 9.0f;
}

void radioHost(ChainParams& p) {
    p.comp.style = 1;
    p.comp.thresholdDb = -28.0f;
    p.comp.ratio = 6.0f;
    p.comp.attackMs = 3.0f;
    p.comp.releaseMs = 100.0f;
    p.comp.makeupDb = 7.0f;
    p.comp.kneeDb = 4.0f;
    p.enhancer.bassDb = 2.5f;
    p.enhancer.warmthDb = 1.5f;
    p.enhancer.presenceDb = 2.5f;
    p.enhancer.airDb = 1.5f;
    p.enhancer.saturation = 0.15f;
    p.leveler.enabled = true;
}

void voiceover(ChainParams& p) {
    p.highPass.freq = 75.0f;
    p.noise.level = 2;
    p.gate.thresholdDb = -50.0f;
    p.comp.style = 0;
    p.comp.thresholdDb = -22.0f;
    p.comp.ratio = 2.5f;
    p.enhancer.presenceDb = 1.5f;
    p.enhancer.airDb = 1.5f;
    p.eq.band[2].gainDb = -1.0f;
}

void quietRoom(ChainParams& p) {
    p.highPass.freq = 110.0f;
    p.noise.level = 3;
    // The only recipe that switches the hum filter on.
    p.hum.enabled = true;
    p.gate.thresholdDb = -38.0f;
    p.gate.minOpenMs = 20.0f;
    p.gate.holdMs = 220.0f;
}

void softVocal(ChainParams& p) {
    p.comp.style = 4;
    p.comp.thresholdDb = -18.0f;
    p.comp.ratio = 2.0f;
    p.comp.attackMs = 15.0f;
    p.comp.releaseMs = 250.0f;
    p.comp.kneeDb = 10.0f;
    p.comp.makeupDb = 2.0f;
    p.enhancer.presenceDb = 0.5f;
    p.enhancer.airDb = 0.5f;
    p.enhancer.warmthDb = 1.5f;
    p.gate.thresholdDb = -50.0f;
    p.gate.holdMs = 320.0f;
    p.deEsser.maxReductionDb = 5.0f;
}

// Leaves the defaults untouched, so this preset is the sanitized default parameter set.
void customStudio(ChainParams&) {}

// Table order is display order, and the ids are the keys that presets are stored under.
constexpr Recipe kRecipes[] = {
    {"natural-studio", "Natural Studio", "Klar, ausgewogen und natürlich.", naturalStudio},
    {"deep-broadcast", "Deep Broadcast", "Voll, warm, kräftig und radiotauglich.", deepBroadcast},
    {"podcast-pro", "Podcast Professional", "Konstante Lautstärke und hohe Verständlichkeit.", podcastPro},
    {"gaming-pro", "Gaming Pro", "Deutlich, direkt, ohne starke Nebengeräusche.", gamingPro},
    {"streaming-studio", "Streaming Studio", "Präsente Stimme für Livestreams.", streamingStudio},
    {"warm-voice", "Warm Voice", "Mehr Wärme und Körper.", warmVoice},
    {"crystal-clear", "Crystal Clear", "Besonders deutliche Artikulation.", crystalClear},
    {"radio-host", "Radio Host", "Verdichteter Broadcast-Sound.", radioHost},
    {"voiceover", "Voiceover", "Natürlich, sauber und professionell.", voiceover},
    {"quiet-room", "Quiet Room", "Stärkere Geräuschreduzierung für laute Umgebungen.", quietRoom},
    {"soft-vocal", "Soft Vocal", "Sanfte, wenig aggressive Dynamikbearbeitung.", softVocal},
    {"custom-studio", "Custom Studio", "Ausgangspunkt für dein eigenes Profil.", customStudio},
};

std::vector<FactoryPreset> buildPresets() {
    std::vector<FactoryPreset> presets;
    for (const Recipe& recipe : kRecipes) {
        // Each preset starts from fresh defaults, so one recipe's edits never reach the next.
        ChainParams params = defaultChainParams();
        recipe.change(params);
        // Stored values are whatever sanitize makes of the recipe's settings, which need not be
        // the literals written above.
        sanitize(params);
        presets.push_back({recipe.id, recipe.name, recipe.description, params});
    }
    return presets;
}

}  // namespace

const std::vector<FactoryPreset>& factoryPresets() {
    // A function-local static is initialised once, on the first call, and C++ guarantees that
    // initialisation is thread-safe.
    static const std::vector<FactoryPreset> presets = buildPresets();
    return presets;
}

}  // namespace vmp
