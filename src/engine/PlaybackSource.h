#pragma once

namespace vmp {

// What the studio playback plays on the monitor output.
enum class PlaybackSource : int { Original = 0, Processed = 1, Live = 2 };

}  // namespace vmp
