#include "engine/DemoVoice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <ostream>
#include <vector>

namespace vmp {
namespace {

// The demo voice written out from its definition, one sample at a time:
// n counts the samples since the first call, i within the current call (the
// noise generator restarts with every call).
float expectedSample(double n, size_t i) {
    const double pi = std::numbers::pi;
    const double t = n / 48000.0;
    double envelope = std::pow(std::max(std::sin(2.0 * pi * 3.7 * t), 0.0), 1.5);
    if (std::fmod(t, 2.6) >= 2.1) envelope = 0.0;
    const double f0 = 135.0 + 12.0 * std::sin(2.0 * pi * 0.6 * t);
    double voice = 0.0;
    for (int k = 1; k <= 28; ++k) {
        const double a = (0.6 / (1.0 + std::pow((k * f0 - 1650.0) / 380.0, 2.0)) +
                          1.0 / (1.0 + std::pow((k * f0 - 550.0) / 260.0, 2.0)) +
                          0.35 / (1.0 + std::pow((k * f0 - 2700.0) / 500.0, 2.0))) /
                         k;
        voice += a * std::sin(2.0 * pi * k * f0 * t + k);
    }
    std::uint64_t seed = 1234;
    for (size_t step = 0; step <= i; ++step) seed = (seed * 25214903917u + 11u) % (std::uint64_t{1} << 48);
    const float r = std::min(static_cast<float>(static_cast<double>(seed >> 16) / 4294967296.0), 0.9999999f);
    return static_cast<float>(0.004 * std::sin(2.0 * pi * 50.0 * t) + 1.1 * envelope * voice +
                              0.006 * (2.0 * r - 1.0));
}

struct LengthCase {
    double seconds;
    size_t samples;
};

void PrintTo(const LengthCase& c, std::ostream* os) {
    *os << c.seconds << " s";
}

class DemoVoiceLength : public ::testing::TestWithParam<LengthCase> {};

TEST_P(DemoVoiceLength, ProducesWholeBlocksOf480) {
    DemoVoice demo;
    EXPECT_EQ(demo.generate(GetParam().seconds).size(), GetParam().samples);
}

INSTANTIATE_TEST_SUITE_P(Durations, DemoVoiceLength,
                         ::testing::Values(LengthCase{1.0, 48000}, LengthCase{0.015, 480},
                                           LengthCase{0.025, 960}, LengthCase{0.005, 0}, LengthCase{0.0, 0},
                                           LengthCase{-1.0, 0}));

// The start (silent envelope), speech early and late, dips between syllables
// and the pause where a syllable would otherwise sound (2.25 s): together they
// pin the harmonics, the envelope, the hum and the noise.
TEST(DemoVoice, FirstCallMatchesItsDefinition) {
    DemoVoice demo;
    const std::vector<float> samples = demo.generate(2.5);
    ASSERT_EQ(samples.size(), 120000u);
    for (size_t i : {0u, 1u, 2345u, 7000u, 47999u, 93600u, 108000u, 119999u})
        EXPECT_EQ(samples[i], expectedSample(static_cast<double>(i), i)) << i;
}

TEST(DemoVoice, NextCallRestartsTheNoiseButContinuesTheVoice) {
    DemoVoice demo;
    const std::vector<float> first = demo.generate(0.5);
    EXPECT_TRUE(demo.generate(0.001).empty());
    const std::vector<float> second = demo.generate(0.5);

    ASSERT_EQ(second.size(), 24000u);
    EXPECT_NE(second, first);
    for (size_t i = 0; i < second.size(); i += 997)
        EXPECT_EQ(second[i], expectedSample(24000.0 + static_cast<double>(i), i)) << i;
    EXPECT_EQ(DemoVoice().generate(0.5), first);
}

}  // namespace
}  // namespace vmp
