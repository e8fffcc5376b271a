/*
 * Tests for the Core Audio endpoint helper. They cover the fixed ids of the policy-configuration
 * COM class and interface, and the pure rule that picks an endpoint by name. Against the live
 * system, they cover listing recording endpoints, reading the default microphone, and refusing to
 * change it for unknown names or ids. The live tests compare the default id before and after each
 * attempt. Outcomes differ under Wine, detected with test::runningUnderWine, where the policy
 * object and the virtual cable are both absent.
 */
#include "platform/windows/CoreAudioEndpoints.h"

#include <gtest/gtest.h>

#include "UnderWine.h"

namespace vmp {
namespace {

juce::String guidText(const GUID& guid) {
    wchar_t text[64];
    // StringFromGUID2 writes the braced upper-case form and returns 0 if the buffer is too small.
    // The empty string then fails the comparison.
    return StringFromGUID2(guid, text, 64) > 0 ? juce::String(text) : juce::String();
}

TEST(CoreAudioEndpoints, PolicyConfigurationIdsAreTheSystems) {
    EXPECT_EQ(guidText(CoreAudioEndpoints::kPolicyConfigClass), "{870AF99C-171D-4F9E-AF0D-E63DF40C2BC9}");
    EXPECT_EQ(guidText(CoreAudioEndpoints::kPolicyConfigInterface), "{F8679F50-850A-41CF-9C72-430F290290C8}");
}

// Matching is case-insensitive containment, and the earliest endpoint in list order wins whichever
// candidate it matches. In the first case, index 0 matches nothing and index 1 contains "CABLE
// Output", so the result is 1. In "cable-a output" the hyphen breaks the match. An empty name, an
// empty list or no candidates all give -1.
TEST(CoreAudioEndpoints, FirstEndpointInSystemOrderContainingAnyCandidateWins) {
    const juce::StringArray candidates{"CABLE Output", "VB-Audio Virtual Cable", "Velmora Pro Microphone"};
    struct Case {
        juce::StringArray names;
        int expected;
    };
    const Case cases[] = {
        {{"Mikrofon (Realtek)", "CABLE Output (VB-Audio Virtual Cable)"}, 1},
        // An earlier endpoint with a later candidate beats a later one with an earlier candidate.
        {{"Line (VB-Audio Virtual Cable B)", "CABLE Output (VB-Audio Virtual Cable)"}, 0},
        {{"Headset", "velmora pro microphone", "cable output"}, 1},
        {{"cable-a output (vb-audio cable a)"}, -1},
        {{"Mikrofon (USB)", ""}, -1},
        {{}, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CoreAudioEndpoints::firstMatchingName(c.names, candidates), c.expected)
            << c.names.joinIntoString(" | ");
    EXPECT_EQ(CoreAudioEndpoints::firstMatchingName({"Mikrofon", "CABLE Output"}, {}), -1);
}

// Wine offers one recording endpoint per sound driver device; with the null
// ALSA device there is at least one, and it is the default.
TEST(CoreAudioEndpoints, DefaultMicrophoneIsOneOfTheEnumeratedEndpoints) {
    juce::StringArray ids, names;
    // The two arrays are filled in parallel, so an index into one addresses the same endpoint in
    // the other.
    ASSERT_TRUE(CoreAudioEndpoints::listMicrophones(ids, names));
    ASSERT_EQ(ids.size(), names.size());
    CoreAudioEndpoints endpoints;
    const auto defaultId = endpoints.getDefaultMicId();
    // With no endpoint, both default getters return empty strings and the rest is skipped.
    if (ids.isEmpty()) {
        EXPECT_EQ(defaultId, "");
        EXPECT_EQ(endpoints.getDefaultMicName(), "");
        GTEST_SKIP() << "no recording endpoint on this system";
    }
    const int index = ids.indexOf(defaultId);
    ASSERT_GE(index, 0) << defaultId;
    EXPECT_EQ(endpoints.getDefaultMicName(), names[index]);
    EXPECT_TRUE(names[index].isNotEmpty());
}

TEST(CoreAudioEndpoints, NamesThatMatchNoEndpointChangeNothing) {
    CoreAudioEndpoints endpoints;
    const auto before = endpoints.getDefaultMicId();
    EXPECT_EQ(endpoints.setDefaultMicByName({"no such microphone 7f3a"}), CoreAudioEndpoints::kMicNotFoundText);
    // An empty candidate list yields the same not-found text as a name that matches nothing.
    EXPECT_EQ(endpoints.setDefaultMicByName({}), CoreAudioEndpoints::kMicNotFoundText);
    EXPECT_EQ(endpoints.getDefaultMicId(), before);
}

// Windows refuses an unknown id for every role; Wine has no policy object at
// all. Neither changes the default.
TEST(CoreAudioEndpoints, AnUnknownIdIsNotMadeDefault) {
    CoreAudioEndpoints endpoints;
    const auto before = endpoints.getDefaultMicId();
    const auto result = endpoints.setDefaultMicById("{0.0.1.00000000}.{00000000-0000-0000-0000-000000000000}");
    // The same unknown id fails at a different step depending on whether the policy object exists.
    EXPECT_EQ(result, test::runningUnderWine() ? CoreAudioEndpoints::kPolicyUnavailableText
                                               : CoreAudioEndpoints::kSetFailedText);
    EXPECT_EQ(endpoints.getDefaultMicId(), before);
}

TEST(CoreAudioEndpoints, TheCableIsFoundNeverCreated) {
    CoreAudioEndpoints endpoints;
    const bool exists = endpoints.virtualCableExists();
    // On success the call returns an empty string. Checking existence again afterwards shows that
    // the call never installs a cable.
    EXPECT_EQ(endpoints.findOrCreateVirtualCable(), exists ? juce::String() : CoreAudioEndpoints::kCableMissingText);
    EXPECT_EQ(endpoints.virtualCableExists(), exists);
    if (test::runningUnderWine()) {
        EXPECT_FALSE(exists);
    }
}

TEST(CoreAudioEndpoints, AreTheSystemsImplementation) {
    // The factory must hand back this Windows implementation and not some other one.
    EXPECT_NE(dynamic_cast<CoreAudioEndpoints*>(createAudioEndpoints().get()), nullptr);
}

}  // namespace
}  // namespace vmp
