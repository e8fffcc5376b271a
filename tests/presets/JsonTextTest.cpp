#include "presets/JsonText.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace vmp {
namespace {

// The framework's reader would overflow on the refused ones (found by
// fuzzing update manifests and sync states): a wrong number, read silently.
TEST(ParseJson, RefusesNumbersTooLongForTheReaderAndKeepsEverythingElse) {
    struct Case {
        const char* text;
        bool read;
        double value;  // of "n" when read
    };
    const Case cases[] = {
        {R"({"n": 123456789012345678})", true, 123456789012345678.0},
        {R"({"n": 1234567890123456789})", false, 0},
        {R"({"n": -11111111111111111111111111})", false, 0},
        {R"({"n": 11111111111111111111.5})", false, 0},
        {R"({"n": 1.5e123456789})", true, std::numeric_limits<double>::infinity()},
        {R"({"n": 1e1111111111})", false, 0},
        {R"({"n": 1E-00000000000000000005})", true, 1e-5},
        {R"({"n": 2e+1234567890})", false, 0},
        {R"({"n": 0.1234567890123456789012345})", true, 0.1234567890123456789012345},
        {R"({"s": "12345678901234567890123e1234567890", "n": 7})", true, 7.0},
        {R"({"s": "a \" 12345678901234567890123", "n": 8})", true, 8.0},
        {R"({"n": 5, "s": "\\", "m": 12345678901234567890})", false, 0},
        {R"({"s": '12345678901234567890123', "n": 9})", true, 9.0},
        {R"({"n": - 5})", true, -5.0},
        // The framework takes whatever follows a minus as a digit, a quote too.
        {R"({"n": -"11111111111111111111111"})", false, 0},
        {R"({"n": )", false, 0},
        {"", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const juce::var parsed = parseJson(c.text);
        ASSERT_EQ(parsed.isObject(), c.read);
        if (c.read) {
            EXPECT_EQ(static_cast<double>(parsed["n"]), c.value);
        }
    }
    // Cut multi-byte characters at the very end, found by fuzzing share
    // codes: after an escape or a minus the scan ran past the text, and a cut
    // three-byte character whose bits read as a tab (0xe9) made the skipping
    // of blanks step over its missing bytes and past the text.
    for (const char* cut : {"{\"s\": \"\\\xf0", "{\"n\": -\xf0", "{\"n\": -\xe9", "{\xe9", "\xe9"})
        EXPECT_FALSE(parseJson(juce::String::fromUTF8(cut)).isObject()) << cut;
    // A minus that ends the text: the reader took the end for a digit and
    // read on past it.
    for (const char* minus : {"{\"n\": -", "{\"n\": -  ", "-"}) EXPECT_FALSE(parseJson(minus).isObject()) << minus;
    // A zero byte, found by fuzzing update manifests: the reader stepped over
    // it into digits no check had seen. Only what comes before it counts.
    const std::string zeroed = std::string(R"({"n": -)") + '\0' + std::string(30, '7') + "}";
    const juce::String withZero(juce::CharPointer_UTF8(zeroed.data()), juce::CharPointer_UTF8(zeroed.data() + zeroed.size()));
    EXPECT_FALSE(parseJson(withZero).isObject());
    const std::string closed = std::string(R"({"n": 4})") + '\0' + "garbage";
    EXPECT_EQ(static_cast<int>(parseJson(juce::String(juce::CharPointer_UTF8(closed.data()),
                                                      juce::CharPointer_UTF8(closed.data() + closed.size())))["n"]),
              4);
    // Whole characters beyond ASCII are read as ever.
    const juce::var umlauts = parseJson(juce::String::fromUTF8("{\"s\": \"Gr\xc3\xb6\xc3\x9f\x65\", \"n\": 3}"));
    EXPECT_EQ(umlauts["s"].toString(), juce::String(juce::CharPointer_UTF8("Gr\xc3\xb6\xc3\x9f\x65")));
    EXPECT_EQ(static_cast<int>(umlauts["n"]), 3);
}

TEST(JsonInteger, NumbersOutsideTheTypeGiveTheFallback) {
    struct Case {
        juce::var value;
        juce::int64 asInt64;
        int asInt;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {7, 7, 7},
        {juce::int64(1) << 40, juce::int64(1) << 40, -5},
        {12.9, 12, 12},
        {-12.9, -12, -12},
        {1e300, -5, -5},
        {-1e19, -5, -5},
        {9.2e18, juce::int64(9.2e18), -5},
        {nan, -5, -5},
        {infinity, -5, -5},
        {-infinity, -5, -5},
        {juce::var(), -5, -5},
        {"42", 42, 42},
    };
    for (const Case& c : cases) {
        // Not the value's text: the framework's for NaN is itself undefined.
        SCOPED_TRACE(&c - cases);
        EXPECT_EQ(jsonInteger(c.value, -5), c.asInt64);
        EXPECT_EQ(jsonInt(c.value, -5), c.asInt);
    }
}

}  // namespace
}  // namespace vmp
