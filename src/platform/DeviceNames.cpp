#include "platform/DeviceNames.h"

#include <initializer_list>

namespace vmp {
namespace {

bool containsAny(const juce::String& name, std::initializer_list<const char*> fragments) {
    for (const char* fragment : fragments)
        if (name.containsIgnoreCase(fragment)) return true;
    return false;
}

}  // namespace

bool isCableName(const juce::String& name) {
    return containsAny(name, {"CABLE Input", "CABLE-A Input", "CABLE-B Input", "VB-Audio Virtual Cable",
                              kVirtualCableSinkDescription});
}

bool isCableRecordingName(const juce::String& name) {
    // The cable description also covers the sink's monitor source
    // ("Monitor of Velmora Pro Virtual Cable"), whatever language it is named in.
    return containsAny(name, {"CABLE Output", "VB-Audio", kVirtualMicSourceDescription, kVirtualCableSinkDescription});
}

bool isCableLikeMicName(const juce::String& name) {
    return isCableRecordingName(name) || name.containsIgnoreCase("Velmora");
}

bool isHeadphonesName(const juce::String& name) {
    return containsAny(name, {"Kopfh", "Headphone", "Headset", "HyperX"});
}

bool isLoudspeakerName(const juce::String& name) {
    return containsAny(name, {"Lautsprecher", "Speaker"}) && !containsAny(name, {"Headphone", "Kopfh"});
}

juce::StringArray defaultMicCandidates() {
    // The last one is the Linux virtual source, and also the name the user may
    // give the cable's recording side on Windows.
    return {"CABLE Output", "VB-Audio Virtual Cable", kVirtualMicSourceDescription};
}

}  // namespace vmp
