#include "presets/JsonText.h"

#include <cmath>
#include <limits>

namespace vmp {
namespace {

// The framework's reader gathers a number's integer part in 64 bits and its
// exponent in an int, without a bound: longer ones overflow (undefined; in
// practice a wrong value). No number the program reads needs that many digits.
constexpr int kMaxIntegerDigits = 18;
constexpr int kMaxExponentDigits = 9;

enum class NumberPart { integer, fraction, exponent };

// Follows the framework's reader closely enough to see every number as it
// does: strings in double or single quotes with backslash escapes, and a
// minus sign that takes whatever follows its blanks as the first digit. True
// for a number too long to read and for a minus that ends the text, whose
// end the reader would take as that digit and read on past.
bool wouldMisleadTheReader(const juce::String& text) {
    juce::juce_wchar quote = 0;
    NumberPart part = NumberPart::integer;
    int digits = 0;
    for (auto next = text.getCharPointer(); !next.isEmpty();) {
        const juce::juce_wchar c = next.getAndAdvance();
        if (quote != 0) {
            if (c == '\\' && !next.isEmpty())
                next.getAndAdvance();
            else if (c == quote)
                quote = 0;
            continue;
        }
        if (c >= '0' && c <= '9') {
            // Leading zeros of an exponent add nothing to it.
            if (part == NumberPart::exponent && digits == 0 && c == '0') continue;
            ++digits;
            if ((part == NumberPart::integer && digits > kMaxIntegerDigits) ||
                (part == NumberPart::exponent && digits > kMaxExponentDigits))
                return true;
            continue;
        }
        if (part == NumberPart::exponent && digits == 0 && (c == '+' || c == '-')) continue;
        digits = 0;
        part = c == '.'                 ? NumberPart::fraction
               : (c == 'e' || c == 'E') ? NumberPart::exponent
                                        : NumberPart::integer;
        if (c == '-') {
            next = next.findEndOfWhitespace();
            if (next.isEmpty()) return true;
            next.getAndAdvance();
            digits = 1;
        } else if (c == '"' || c == '\'') {
            quote = c;
        }
    }
    return false;
}

// Text made from outside bytes keeps invalid UTF-8 as it came. The
// framework's reader skips blanks by stepping over as many bytes as a
// character's first byte announces, so a character cut at the end would take
// it past the text; JSON is UTF-8 anyway.
bool isWholeUtf8(const juce::String& text) {
    return juce::CharPointer_UTF8::isValidString(text.toRawUTF8(), static_cast<int>(text.getNumBytesAsUTF8()));
}

}  // namespace

juce::var parseJson(const juce::String& text) {
    // Bytes from outside may hold a zero: the framework's reader steps over
    // it where every check here stops, so only what comes before it is read.
    const auto upToZero = juce::String::fromUTF8(text.toRawUTF8(), static_cast<int>(text.getNumBytesAsUTF8()));
    if (!isWholeUtf8(upToZero) || wouldMisleadTheReader(upToZero)) return {};
    juce::var value;
    return juce::JSON::parse(upToZero, value).wasOk() ? value : juce::var();
}

juce::int64 jsonInteger(const juce::var& value, juce::int64 fallback) {
    if (!value.isDouble()) return value.isVoid() ? fallback : static_cast<juce::int64>(value);
    // 2^63 itself is out of range; every double below it converts.
    constexpr double kLimit = 9223372036854775808.0;
    const double number = static_cast<double>(value);
    return std::isfinite(number) && number > -kLimit && number < kLimit ? static_cast<juce::int64>(number)
                                                                        : fallback;
}

int jsonInt(const juce::var& value, int fallback) {
    const juce::int64 number = jsonInteger(value, fallback);
    const bool fits = number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max();
    return fits ? static_cast<int>(number) : fallback;
}

}  // namespace vmp
