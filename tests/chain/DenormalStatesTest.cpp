// Smoothing states decay towards zero in silence; left alone they sink into
// denormal numbers, which cost several times a normal operation for as long as
// the silence (a muted microphone) lasts. The processor notes every denormal
// operand in its status register, which shows whether a stage still touches one.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <string>

#include "chain/DeEsser.h"
#include "chain/Enhancer.h"
#include "chain/NoiseSuppressor.h"
#include "chain/VocalLeveler.h"
#include "chain/VoiceActivityDetector.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <xmmintrin.h>

namespace vmp {
namespace {

constexpr double kRate = 48000.0;
constexpr unsigned kDenormalOperandFlag = 0x0002;

// Speech-loud sine, then a minute of silence; then whether one more second of
// silence touched a denormal number.
bool touchesDenormalsAfterLongSilence(const std::function<void(float)>& process) {
    for (int i = 0; i < 24000; ++i)
        process(0.5f * static_cast<float>(std::sin(2.0 * std::numbers::pi * 3000.0 * i / kRate)));
    for (int i = 0; i < 60 * 48000; ++i) process(0.0f);
    _mm_setcsr(_mm_getcsr() & ~kDenormalOperandFlag);
    for (int i = 0; i < 48000; ++i) process(0.0f);
    return (_mm_getcsr() & kDenormalOperandFlag) != 0;
}

TEST(DenormalStates, SilenceDrivesNoSmoothingStateIntoDenormals) {
    ASSERT_EQ(_mm_getcsr() & 0x8040u, 0u) << "flush-to-zero would hide the fault";

    DeEsser deEsser;
    deEsser.prepare(kRate);
    ChainParams::DeEsser deEsserParams;
    deEsserParams.enabled = true;
    deEsser.configure(deEsserParams);

    VoiceActivityDetector detector;
    detector.prepare(kRate);

    VocalLeveler levelerOff, levelerOn;
    ChainParams::Leveler on;
    on.enabled = true;
    for (auto* leveler : {&levelerOff, &levelerOn}) leveler->prepare(kRate);
    levelerOn.configure(on);

    Enhancer enhancer;
    enhancer.prepare(kRate);
    ChainParams::Enhancer enhancerParams;
    enhancerParams.enabled = true;
    enhancerParams.saturation = 50.0f;
    enhancer.configure(enhancerParams);

    auto suppressor = std::make_unique<NoiseSuppressor>();
    suppressor->prepare(kRate);
    ChainParams::Noise classic;
    classic.level = 2;
    classic.engine = 0;
    suppressor->configure(classic);

    const std::pair<std::string, std::function<void(float)>> stages[] = {
        {"de-esser envelope", [&](float x) { deEsser.process(x); }},
        {"speech detector energy", [&](float x) { detector.process(x); }},
        {"leveler power while off", [&](float x) { levelerOff.process(x, true); }},
        {"leveler power", [&](float x) { levelerOn.process(x, true); }},
        {"enhancer DC blocker", [&](float x) { enhancer.process(x); }},
        {"classic suppressor smoothed power", [&](float x) { suppressor->process(x); }},
    };
    for (const auto& [name, process] : stages)
        EXPECT_FALSE(touchesDenormalsAfterLongSilence(process)) << name;
}

}  // namespace
}  // namespace vmp
#endif
