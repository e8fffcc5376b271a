#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace vmp::cli {

inline constexpr const char* kExportUsage = "export IN OUT.wav|OUT.flac|OUT.mp3";
inline constexpr const char* kExportSummary =
    "save a WAV or FLAC file as the recording page exports a take: one channel (the first two "
    "mixed), 24-bit WAV or FLAC at the input's rate, or MP3 at 192 kbit/s";

// Writes an audio file through the program's export.
int runExport(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace vmp::cli
