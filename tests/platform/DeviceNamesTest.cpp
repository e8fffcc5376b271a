/*
 * Checks the name tests that sort audio devices into virtual cables, cable recordings, cable-like
 * microphones, headphones and loudspeakers. One table lists each name with the expected answer of
 * every test. The lower- and upper-case rows show that matching ignores case, and one name may
 * fall into several kinds. A second test fixes the device names the platform layer creates and the
 * default microphone candidates.
 */
#include "platform/DeviceNames.h"

#include <gtest/gtest.h>

namespace vmp {
namespace {

// One expected answer per name test, in the column order of the table below.
struct NameCase {
    const char* name;  // UTF-8
    bool cable;
    bool cableRecording;
    bool cableLikeMic;
    bool headphones;
    bool loudspeaker;
};

// clang-format off
const NameCase kNameCases[] = {
    // name                                     cable  rec    likeMic hp     speaker
    {"CABLE Input (VB-Audio Virtual Cable)",     true,  true,  true,  false, false},
    {"cable-a input (vb-audio cable a)",         true,  true,  true,  false, false},
    {"CABLE-B Input (VB-Audio Cable B)",         true,  true,  true,  false, false},
    {"CABLE Output (VB-Audio Virtual Cable)",    true,  true,  true,  false, false},
    {"cable output",                             false, true,  true,  false, false},
    {"Velmora Pro Virtual Cable",                true,  true,  true,  false, false},
    {"Monitor of Velmora Pro Virtual Cable",     true,  true,  true,  false, false},
    {"Monitor von VELMORA PRO VIRTUAL CABLE",    true,  true,  true,  false, false},
    {"Velmora Pro Microphone",                   false, true,  true,  false, false},
    {"velmora pro microphone",                   false, true,  true,  false, false},
    {"Velmora Test",                             false, false, true,  false, false},
    {"Mikrofon (Realtek High Definition Audio)", false, false, false, false, false},
    {"Monitor of Built-in Audio Analog Stereo",  false, false, false, false, false},
    {"Lautsprecher (Realtek)",                   false, false, false, false, true},
    {"Speakers (USB Audio Device)",              false, false, false, false, true},
    {"Kopfhörer (Realtek)",                      false, false, false, true,  false},
    {"Lautsprecher/Kopfhörer (USB)",             false, false, false, true,  false},
    {"KOPFHÖRER",                                false, false, false, true,  false},
    {"Headphones (Speaker Edition)",             false, false, false, true,  false},
    {"Headset Speaker (Jabra)",                  false, false, false, true,  true},
    {"HyperX Cloud II",                          false, false, false, true,  false},
    {"",                                         false, false, false, false, false},
};
// clang-format on

TEST(DeviceNames, RecogniseDeviceKindsByFragmentIgnoringCase) {
    // Each row is checked against all five tests, including the empty name, which matches none of
    // them.
    for (const NameCase& c : kNameCases) {
        // The table holds UTF-8, so names such as "Kopfhörer" must be read with fromUTF8.
        const juce::String name = juce::String::fromUTF8(c.name);
        // Names the device in each failure, so one wrong row does not hide the others.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isCableName(name), c.cable);
        EXPECT_EQ(isCableRecordingName(name), c.cableRecording);
        EXPECT_EQ(isCableLikeMicName(name), c.cableLikeMic);
        EXPECT_EQ(isHeadphonesName(name), c.headphones);
        EXPECT_EQ(isLoudspeakerName(name), c.loudspeaker);
    }
}

TEST(DeviceNames, LinuxCableNamesAndDefaultMicCandidates) {
    // The platform layer creates the devices under these names, and the tests above rely on them.
    EXPECT_STREQ(kVirtualCableSinkDescription, "Velmora Pro Virtual Cable");
    EXPECT_STREQ(kVirtualMicSourceDescription, "Velmora Pro Microphone");
    // Compared as a whole array, so the order and the count of the candidates are fixed as well.
    EXPECT_EQ(defaultMicCandidates(),
              juce::StringArray({"CABLE Output", "VB-Audio Virtual Cable", "Velmora Pro Microphone"}));
}

}  // namespace
}  // namespace vmp
