#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vmp {

// The pieces of the Media Foundation MP3 export that need no system.

// One output setting the system's MP3 encoder offers.
struct Mp3OutputType {
    std::uint32_t sampleRate = 0;
    std::uint32_t channels = 0;
    std::uint32_t bytesPerSecond = 0;
};

inline constexpr std::uint32_t kMp3TargetBytesPerSecond = 24000;  // 192 kbit/s

// The mono type at this rate nearest to 192 kbit/s, the first listed on a tie;
// -1 when the encoder has none.
int nearestMp3OutputType(const std::vector<Mp3OutputType>& types, int sampleRate);

// 100 ms pieces of the input (the last may be shorter) with their time and
// duration in 100-ns units.
struct Mp3Chunk {
    std::size_t offset = 0;
    std::size_t count = 0;
    std::int64_t time = 0;
    std::int64_t duration = 0;

    bool operator==(const Mp3Chunk&) const = default;
};

std::vector<Mp3Chunk> mp3Chunks(std::size_t sampleCount, int sampleRate);

}  // namespace vmp
