#pragma once

namespace vmp {

// The program's own virtual cable: a sink other programs never see as a
// microphone, and a source on its monitor that they pick as their microphone.
inline constexpr const char* kVirtualCableSink = "velmora_cable";
inline constexpr const char* kVirtualCableSinkDescription = "Velmora Pro Virtual Cable";
inline constexpr const char* kVirtualMicSource = "velmora_mic";
inline constexpr const char* kVirtualMicSourceDescription = "Velmora Pro Microphone";

}  // namespace vmp
