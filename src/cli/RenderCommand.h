#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace vmp::cli {

inline constexpr const char* kRenderUsage =
    "render IN OUT [--preset NAME | --preset-file FILE.vmpreset | --code VMP1-...] [--set key=value]...";

// Processes a WAV or FLAC file through the voice chain into a 24-bit WAV or FLAC file, or an MP3.
int runRender(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace vmp::cli
