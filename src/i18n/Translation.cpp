#include "i18n/Translation.h"

#include "i18n/Dictionary.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <clocale>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vmp {

namespace {

using TextMap = std::unordered_map<juce::String, juce::String>;
using CodePoints = std::basic_string<juce::juce_wchar>;

std::atomic<bool> englishMode{false};

// Texts that change all the time (levels, times) must not grow the cache without limit.
constexpr std::size_t kCacheLimit = 4000;
// Composite texts are taken apart recursively; these bound the recursion.
constexpr int kMaxCompoundDepth = 5;
constexpr int kMaxSegmentDepth = 4;

constexpr juce::juce_wchar kMinusSign = 0x2212;
const juce::String kBullet = juce::String::fromUTF8("•  ");
// The wide separator first: it contains the narrow one.
const std::array<juce::String, 3> kSeparators{juce::String::fromUTF8("  ·  "), juce::String::fromUTF8(" · "),
                                              ", "};

juce::String segment(const juce::String& text, int depth);
juce::String compound(const juce::String& text, int depth);

// Thread-safe one-time fill; rows go in table order, so a repeated key keeps its first English.
const TextMap& dictionary() {
    static const TextMap rows = [] {
        TextMap map;
        map.reserve(dictionarySize());
        for (std::size_t i = 0; i < dictionarySize(); ++i) {
            const DictionaryEntry& row = dictionaryEntries()[i];
            map.emplace(juce::String::fromUTF8(row.german), juce::String::fromUTF8(row.english));
        }
        return map;
    }();
    return rows;
}

const juce::String* englishFor(const juce::String& german) {
    const TextMap& rows = dictionary();
    const auto found = rows.find(german);
    return found == rows.end() ? nullptr : &found->second;
}

struct Prefix {
    juce::String german;
    const juce::String* english;
    int length;  // in characters
};

// Keys that can lead any further text: longer than three characters, ending
// in a blank (which covers ": "), without numbers. Longest first, so that
// "Aktives Mikrofon: " wins over a shorter key it begins with.
const std::vector<Prefix>& prefixes() {
    static const std::vector<Prefix> list = [] {
        std::vector<Prefix> found;
        for (std::size_t i = 0; i < dictionarySize(); ++i) {
            const juce::String german = juce::String::fromUTF8(dictionaryEntries()[i].german);
            const int length = german.length();
            if (length > 3 && german.endsWithChar(' ') && !german.containsChar('#'))
                found.push_back({german, englishFor(german), length});
        }
        std::stable_sort(found.begin(), found.end(),
                         [](const Prefix& a, const Prefix& b) { return a.length > b.length; });
        return found;
    }();
    return list;
}

TextMap& resultCache() {
    static TextMap results;
    return results;
}

juce::StringArray splitAt(const juce::String& text, const juce::String& separator) {
    juce::StringArray pieces;
    int start = 0;
    for (int at = text.indexOf(separator); at >= 0; at = text.indexOf(start, separator)) {
        pieces.add(text.substring(start, at));
        start = at + separator.length();
    }
    pieces.add(text.substring(start));
    return pieces;
}

CodePoints codePointsOf(const juce::String& text) {
    CodePoints chars;
    for (auto p = text.getCharPointer(); !p.isEmpty();) chars.push_back(p.getAndAdvance());
    return chars;
}

juce::String textOf(const CodePoints& chars) {
    return juce::String(juce::CharPointer_UTF32(chars.c_str()));
}

bool isDigit(juce::juce_wchar c) {
    return c >= '0' && c <= '9';
}

bool digitAt(const CodePoints& chars, std::size_t index) {
    return index < chars.size() && isDigit(chars[index]);
}

bool startsNumber(const CodePoints& chars, std::size_t index) {
    const juce::juce_wchar c = chars[index];
    return isDigit(c) || ((c == '+' || c == '-' || c == kMinusSign) && digitAt(chars, index + 1));
}

// Appends the number that starts at index to number and returns the index
// after it. A German decimal comma is kept as a point.
std::size_t collectNumber(const CodePoints& chars, std::size_t index, CodePoints& number) {
    number.push_back(chars[index] == kMinusSign ? juce::juce_wchar('-') : chars[index]);
    for (++index; index < chars.size(); ++index) {
        const juce::juce_wchar c = chars[index];
        if (isDigit(c))
            number.push_back(c);
        else if ((c == ',' || c == '.') && digitAt(chars, index + 1))
            number.push_back('.');
        else
            break;
    }
    return index;
}

struct NumberTemplate {
    juce::String pattern;  // the text with one "#" per number
    std::vector<CodePoints> numbers;
};

NumberTemplate makeNumberTemplate(const juce::String& text) {
    const CodePoints chars = codePointsOf(text);
    NumberTemplate result;
    CodePoints pattern;
    for (std::size_t i = 0; i < chars.size();) {
        if (startsNumber(chars, i)) {
            result.numbers.emplace_back();
            i = collectNumber(chars, i, result.numbers.back());
            pattern.push_back('#');
        } else {
            pattern.push_back(chars[i++]);
        }
    }
    result.pattern = textOf(pattern);
    return result;
}

juce::String fillTemplate(const juce::String& english, const std::vector<CodePoints>& numbers) {
    CodePoints filled;
    std::size_t next = 0;
    for (auto p = english.getCharPointer(); !p.isEmpty();) {
        const juce::juce_wchar c = p.getAndAdvance();
        if (c == '#' && next < numbers.size())
            filled += numbers[next++];
        else
            filled.push_back(c);
    }
    return textOf(filled);
}

std::optional<juce::String> byNumberTemplate(const juce::String& text) {
    const NumberTemplate numbered = makeNumberTemplate(text);
    if (numbered.numbers.empty()) return std::nullopt;
    const juce::String* english = englishFor(numbered.pattern);
    if (english == nullptr) return std::nullopt;
    return fillTemplate(*english, numbered.numbers);
}

std::optional<juce::String> byFinalStop(const juce::String& text, int depth) {
    if (!text.endsWithChar('.') || text.length() <= 2) return std::nullopt;
    const juce::String body = text.dropLastCharacters(1);
    const juce::String translated = segment(body, depth + 1);
    if (translated == body) return std::nullopt;
    return translated + ".";
}

// The prefix is translated even when the rest stays as it is (a device name, say).
std::optional<juce::String> byPrefix(const juce::String& text, int depth) {
    const int length = text.length();
    for (const Prefix& prefix : prefixes())
        if (prefix.length < length && text.startsWith(prefix.german))
            return *prefix.english + compound(text.substring(prefix.length), depth + 1);
    return std::nullopt;
}

juce::String withWhiteSpaceKept(const juce::String& text, const juce::String& core, int depth) {
    const juce::String leading = text.substring(0, text.length() - text.trimStart().length());
    const juce::String trailing = text.substring(text.trimEnd().length());
    return leading + segment(core, depth + 1) + trailing;
}

juce::String segment(const juce::String& text, int depth) {
    if (const juce::String* english = englishFor(text)) return *english;
    const juce::String core = text.trim();
    if (core.isEmpty() || depth > kMaxSegmentDepth) return text;
    if (core != text) return withWhiteSpaceKept(text, core, depth);
    if (auto filled = byNumberTemplate(text)) return *filled;
    if (auto stopped = byFinalStop(text, depth)) return *stopped;
    return byPrefix(text, depth).value_or(text);
}

// A key that spans lines is never matched whole: its lines are matched one by one.
juce::String translateLines(const juce::String& text, int depth) {
    juce::StringArray lines = splitAt(text, "\n");
    for (juce::String& line : lines)
        line = line.startsWith(kBullet) ? kBullet + compound(line.substring(kBullet.length()), depth + 1)
                                        : compound(line, depth + 1);
    return lines.joinIntoString("\n");
}

std::optional<juce::String> bySeparators(const juce::String& text, int depth) {
    for (const juce::String& separator : kSeparators) {
        if (!text.contains(separator)) continue;
        juce::StringArray pieces = splitAt(text, separator);
        bool changed = false;
        for (juce::String& piece : pieces) {
            juce::String translated = segment(piece, depth + 1);
            changed = changed || translated != piece;
            piece = std::move(translated);
        }
        if (changed) return pieces.joinIntoString(separator);
    }
    return std::nullopt;
}

juce::String compound(const juce::String& text, int depth) {
    if (text.isEmpty() || depth > kMaxCompoundDepth) return text;
    if (text.containsChar('\n')) return translateLines(text, depth);
    juce::String whole = segment(text, depth);
    if (whole != text) return whole;
    return bySeparators(text, depth).value_or(text);
}

// The framework's Linux query switches the process to the environment's
// locale and leaves it there, which would change how C functions print and
// read numbers.
juce::String displayLanguage() {
    const std::string locale = std::setlocale(LC_ALL, nullptr);
    juce::String language = juce::SystemStats::getDisplayLanguage();
    std::setlocale(LC_ALL, locale.c_str());
    return language;
}

}  // namespace

juce::String translate(const juce::String& text) {
    if (!englishMode.load() || text.isEmpty()) return text;
    TextMap& cache = resultCache();
    if (const auto cached = cache.find(text); cached != cache.end()) return cached->second;
    juce::String result = compound(text, 0);
    if (cache.size() > kCacheLimit) cache.clear();
    cache.emplace(text, result);
    return result;
}

juce::String translateName(const juce::String& name) {
    if (!englishMode.load()) return name;
    const juce::String* english = englishFor(name);
    return english != nullptr ? *english : name;
}

void setLanguage(const juce::String& code) {
    englishMode.exchange(code == "en");
}

bool isEnglish() {
    return englishMode.load();
}

juce::String systemDefaultLanguage() {
    const juce::String tag = displayLanguage().toLowerCase();
    // On Linux the framework names the locale's language in English
    // ("German-Germany") instead of giving a tag.
    return tag.startsWith("de") || tag.startsWith("german") ? "de" : "en";
}

std::size_t translationCacheSize() {
    return resultCache().size();
}

void forEachCachedTranslation(const std::function<void(const juce::String&, const juce::String&)>& visit) {
    for (const auto& [text, result] : resultCache()) visit(text, result);
}

}  // namespace vmp
