#pragma once

#include <cstdint>
#include <vector>

namespace vmp {

// Any thread: the next uniform value in [0, 1) of a 48-bit linear
// congruential generator (seed · 25214903917 + 11 modulo 2^48), in single
// precision. The synthetic voices use it so that they come out the same on
// every machine.
float nextUniform(std::uint64_t& seed) noexcept;

// The synthetic voice of demo mode, at 48 kHz: a gliding vowel of 28
// harmonics under three formants, in syllables of 2.1 s speech and 0.5 s
// pause, over a 50 Hz hum and a little noise. The engine feeds it to the
// input path block by block, as a device would.
class DemoVoice {
  public:
    static constexpr double kSampleRate = 48000.0;
    static constexpr int kBlockSize = 480;

    // Message thread. The next whole(seconds · 48000 / 480) blocks of
    // kBlockSize samples, one after the other. The noise restarts from its
    // seed on every call; speech and pitch continue where the last call ended.
    std::vector<float> generate(double seconds);

  private:
    double clock_ = 0.0;  // samples produced so far
};

}  // namespace vmp
