/*
 * Checks the translation layer. While the language is "en", translate() turns German interface
 * texts into English through dictionary keys, number templates, prefixes, separators and line
 * splits, and keeps its results in a cache that is emptied once it holds more than 4000 texts.
 * translateName() only swaps names that are whole dictionary entries. The fixture's TearDown puts
 * the process back to "de", so a test that switches to English leaves nothing behind for the next
 * test. Further tests check the dictionary table the rules read and, on Linux,
 * systemDefaultLanguage() against locales compiled while the test runs.
 */
#include "i18n/Translation.h"

#include "i18n/Dictionary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <clocale>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#if JUCE_LINUX
#include "tests/support/ScopedEnvironmentVariable.h"
#include "tests/support/TemporaryPath.h"
#endif

namespace vmp {
namespace {

// The literals here hold UTF-8 (umlauts, U+2212, '·'), so each one is built with fromUTF8 rather
// than the plain const char* constructor.
juce::String utf8(const char* text) {
    return juce::String::fromUTF8(text);
}

// Other tests in this program expect German, the state a process starts in.
class TranslationTest : public ::testing::Test {
  protected:
    // Runs even after a failed expectation, so a failing test cannot leave English switched on.
    void TearDown() override { setLanguage("de"); }
};

// One row of the table below: the German input, the exact English expected, and the rule's name,
// which is printed when the row fails.
struct TranslationCase {
    const char* german;
    const char* english;
    const char* rule;
};

TEST_F(TranslationTest, TranslatesWholeTextsAndTheirComposites) {
    // Numbers fill a template's # marks in order. With only 3 and 5 found, the third mark stays a
    // literal #. Five "Fehler: " prefixes around a key are still translated but six are not, and
    // with "Pausiert." at the end the full-stop rule spends one level first, so only four prefixes
    // turn English.
    const TranslationCase cases[] = {
        {"", "", "empty text"},
        {" \t ", " \t ", "white space only"},
        {"Einstellungen", "Settings", "a key"},
        {"einstellungen", "einstellungen", "keys are case-sensitive"},
        {"  Einstellungen ", "  Settings ", "white space kept as it was"},
        {"Schwelle ", "Threshold ", "a key with a trailing blank is looked up before trimming"},
        {"Einstellungen.", "Settings.", "final full stop after a key"},
        {"Hochpass 80 Hz", "High-pass 80 Hz", "number template"},
        {"Hochpass 80,5 Hz", "High-pass 80.5 Hz", "decimal comma becomes a point"},
        {"Kompressor 3:1 ab −18 dB", "Compressor 3:1 from -18 dB", "several numbers, minus sign"},
        {"Gate −40 dB", "Gate -40 dB", "minus sign U+2212 stored as -"},
        {"Kompressor 3:# ab 5 dB", "Compressor 3:5 from # dB", "a # beyond the last number stays"},
        {"Low-Shelf", "Low shelf", "a - before a letter is no number"},
        {"48 kHz · 2 Kanäle", "48 kHz · 2 channels", "a template wins over the separator rule"},
        {"Aktives Mikrofon: Headset (USB)", "Active microphone: Headset (USB)", "prefix"},
        {"Fehler: Gerätename XY", "Error: Gerätename XY", "prefix translated, rest unknown"},
        {"Fehler: Pausiert.", "Error: Paused.", "rest after a prefix translated too"},
        {"Fehler: Fehler: Fehler: Fehler: Fehler: Einstellungen",
         "Error: Error: Error: Error: Error: Settings", "deepest prefix chain still translated"},
        {"Fehler: Fehler: Fehler: Fehler: Fehler: Fehler: Einstellungen",
         "Error: Error: Error: Error: Error: Fehler: Einstellungen", "recursion stops beyond its depth"},
        {"Fehler: Fehler: Fehler: Fehler: Fehler: Pausiert.", "Error: Error: Error: Error: Fehler: Pausiert.",
         "the full-stop rule goes first and costs a level"},
        {"KI · Leicht  ·  Mikrofon", "AI · Light  ·  Microphone", "wide separator, a piece holding ' · '"},
        {"Einfach · Erweitert, Studio", "Simple · Erweitert, Studio", "pieces are not split again"},
        {"Qwertz  ·  Asdfg, Einfach", "Qwertz  ·  Asdfg, Simple", "unchanged pieces try the next separator"},
        {"Qwertz · Asdfg", "Qwertz · Asdfg", "separator with no piece changed"},
        {"Einfach\nErweitert", "Simple\nAdvanced", "line by line"},
        {"\nPausiert.", "\nPaused.", "leading line feed"},
        {"Einfach\n\nQwertz\n", "Simple\n\nQwertz\n", "empty and unknown lines kept"},
        {"•  Einfach\n•  Erweitert", "•  Simple\n•  Advanced", "bullet lines"},
    };
    // Every row expects English. German mode is covered by the next test.
    setLanguage("en");
    // The rule name and the German text go into each failure, so a broken row is named and the
    // other rows still run.
    for (const TranslationCase& c : cases)
        EXPECT_EQ(vmp::translate(utf8(c.german)).toStdString(), c.english)
            << c.rule << ": «" << c.german << "»";
}

// German mode passes texts through untouched, and the cache does not even grow.
TEST_F(TranslationTest, GermanModeReturnsTextsAsTheyAreAndCachesNothing) {
    setLanguage("en");
    ASSERT_EQ(vmp::translate("Einstellungen"), "Settings");
    // The size after one English lookup. Switching the language must neither clear the cache nor
    // add to it.
    const std::size_t cached = translationCacheSize();
    setLanguage("de");
    EXPECT_EQ(translationCacheSize(), cached) << "a language change keeps the cache";
    // These are texts that English mode would change, plus an unknown text and the empty text. All
    // of them must come back as given.
    for (const char* text : {"Einstellungen", "Hochpass 80,5 Hz", "Fehler: Gerätename XY", "  Einstellungen ",
                             "Einfach\nErweitert", "Kein Wörterbuchtext 17", ""})
        EXPECT_EQ(vmp::translate(utf8(text)), utf8(text));
    EXPECT_EQ(translationCacheSize(), cached);
}

TEST_F(TranslationTest, TheCacheIsEmptiedWhenItHoldsMoreThan4000TextsAndResultsStayTheSame) {
    setLanguage("en");
    // Frequencies that no other test, nor an earlier repeat of this one, has translated.
    static int nextHz = 100000;
    // Translates one template text that was never asked for before, checks the result and returns
    // its number, so the same text can be asked for again later.
    const auto translateNew = [] {
        const juce::String hz(nextHz++);
        EXPECT_EQ(vmp::translate("Hochpass " + hz + " Hz"), "High-pass " + hz + " Hz");
        return hz;
    };
    // The first text is kept to show later that emptying the cache drops only its stored copy, not
    // the result.
    const juce::String first = translateNew();
    // Fills the cache up to 4001 entries. Entries left by earlier tests shorten the loop, and the
    // 4001-iteration bound ends it even if the cache never reaches that size.
    for (int i = 0; i < 4001 && translationCacheSize() < 4001; ++i) translateNew();
    // 4001 entries may stand. Emptying happens only when a new text arrives while the cache holds
    // more than 4000.
    ASSERT_EQ(translationCacheSize(), 4001u);
    // This text empties the cache and is then stored alone, hence a size of 1.
    translateNew();
    EXPECT_EQ(translationCacheSize(), 1u);
    const juce::String again = "Hochpass " + first + " Hz";
    // The first text was dropped with the rest, yet it translates the same and becomes the second
    // entry.
    EXPECT_EQ(vmp::translate(again), "High-pass " + first + " Hz") << "a text from before the emptying";
    EXPECT_EQ(translationCacheSize(), 2u);
    // The second lookup is served from the cache: the result is equal and the size stays at 2.
    EXPECT_EQ(vmp::translate(again), "High-pass " + first + " Hz") << "now from the cache";
    EXPECT_EQ(translationCacheSize(), 2u);
}

// translateName() matches a name only as a whole key and applies none of translate()'s composite
// rules. In German it returns every name as given.
TEST_F(TranslationTest, NamesChangeOnlyAsWholeEntries) {
    struct Case {
        const char* name;
        const char* english;
    };
    // Only "Kalibriert" is an exact key. A trailing full stop and an unknown name stay as they
    // are.
    const Case cases[] = {
        {"Kalibriert", "Calibrated"},
        {"Kalibriert, Fehler: laut",
         "Kalibriert, Fehler: laut"},  // the rules would make "Calibrated, Error: laut"
        {"Mikrofon.", "Mikrofon."},
        {"Mein Klang", "Mein Klang"},
    };
    // Still in German here, so every name must come back unchanged.
    for (const auto& c : cases)
        EXPECT_EQ(translateName(juce::String::fromUTF8(c.name)), juce::String::fromUTF8(c.name)) << c.name;
    setLanguage("en");
    for (const auto& c : cases)
        EXPECT_EQ(translateName(juce::String::fromUTF8(c.name)), juce::String::fromUTF8(c.english)) << c.name;
}

// Language codes are compared exactly. Any other case, a region suffix or white space means
// German.
TEST_F(TranslationTest, OnlyTheExactCodeEnSelectsEnglish) {
    const struct {
        const char* code;
        bool english;
    } cases[] = {{"en", true}, {"EN", false},    {"En", false}, {"de", false},
                 {"", false},  {"en-GB", false}, {" en", false}};
    for (const auto& c : cases) {
        // Each case starts from the opposite language, so a code that setLanguage ignored would
        // leave the wrong state and fail.
        setLanguage(c.english ? "de" : "en");
        setLanguage(c.code);
        EXPECT_EQ(isEnglish(), c.english) << "«" << c.code << "»";
        EXPECT_EQ(vmp::translate("Einstellungen"), c.english ? "Settings" : "Einstellungen")
            << "«" << c.code << "»";
    }
}

// The keys that can lead a longer text, as the prefix rule picks them.
bool isPrefixKey(const juce::String& german) {
    // Longer than three characters, ending in a blank, and holding no #, which rules templates
    // out. For example, "Fehler: " qualifies.
    return german.length() > 3 && german.endsWithChar(' ') && !german.containsChar('#');
}

// For every pair of prefix keys where one begins with the other, the longer key must win.
TEST_F(TranslationTest, TheLongestMatchingPrefixWins) {
    // The prefix keys are collected once from the raw dictionary table.
    std::vector<DictionaryEntry> prefixRows;
    std::copy_if(dictionaryEntries(), dictionaryEntries() + dictionarySize(), std::back_inserter(prefixRows),
                 [](const DictionaryEntry& row) { return isPrefixKey(utf8(row.german)); });
    setLanguage("en");
    int nested = 0;
    for (const DictionaryEntry& longer : prefixRows) {
        for (const DictionaryEntry& shorter : prefixRows) {
            const juce::String german = utf8(longer.german);
            // Skips a key paired with itself and any pair that is not nested.
            if (german == utf8(shorter.german) || !german.startsWith(utf8(shorter.german))) continue;
            ++nested;
            // The appended unknown word stays German, so only the chosen prefix decides the
            // result. Picking the shorter prefix would leave part of the longer key in German.
            EXPECT_EQ(vmp::translate(german + "Qwertz"), utf8(longer.english) + "Qwertz")
                << "«" << longer.german << "» begins with «" << shorter.german << "»";
        }
    }
    // Keeps the test from passing with nothing checked if no prefix key began with another.
    EXPECT_GT(nested, 0) << "no prefix key begins with another";
}

// Checks the table in any language: no empty or repeated key, valid UTF-8 on both sides, and as
// many # marks in the English as in the German, so every number a template takes has a place to
// go.
TEST(Dictionary, KeysAreUniqueAndTemplatesKeepTheirNumbers) {
    std::set<std::string> keys;
    for (std::size_t i = 0; i < dictionarySize(); ++i) {
        const DictionaryEntry& row = dictionaryEntries()[i];
        const std::string german = row.german;
        const std::string english = row.english;
        EXPECT_FALSE(german.empty()) << "row " << i;
        // INT_MAX as the byte limit lets the check run up to the string's terminator.
        EXPECT_TRUE(juce::CharPointer_UTF8::isValidString(row.german, INT_MAX)) << "row " << i;
        EXPECT_TRUE(juce::CharPointer_UTF8::isValidString(row.english, INT_MAX)) << german;
        EXPECT_TRUE(keys.insert(german).second) << "repeated key «" << german << "»";
        EXPECT_EQ(std::count(german.begin(), german.end(), '#'),
                  std::count(english.begin(), english.end(), '#'))
            << "«" << german << "» → «" << english << "»";
    }
}

#if JUCE_LINUX
// A Latin-1 locale compiles in half a second, a UTF-8 one takes several.
bool compileLocale(const juce::File& folder, const juce::String& source) {
    // Writes the compiled locale to <folder>/<source>.ISO-8859-1, the name an LC_ALL value such as
    // "de_DE.ISO-8859-1" is looked up by along LOCPATH. -c makes localedef write its output
    // despite warnings. Success needs the process to start, finish within 60 s and leave the
    // directory behind.
    const juce::File target = folder.getChildFile(source + ".ISO-8859-1");
    juce::ChildProcess localedef;
    return localedef.start(juce::StringArray{"localedef", "-c", "-i", source, "-f", "ISO-8859-1",
                                             target.getFullPathName()},
                           0) &&
           localedef.waitForProcessToFinish(60000) && target.isDirectory();
}

// The framework reads the display language from the C library's locale
// (LC_ALL, LC_IDENTIFICATION, LANG), looked up along LOCPATH.
TEST_F(TranslationTest, SystemDefaultLanguageFollowsTheLocaleAndLeavesTheProcessLocaleAlone) {
    const juce::File folder = test::uniqueTemporaryPath("vmp-locales");
    ASSERT_TRUE(folder.createDirectory());
    // If the tool or the locale sources are absent, the folder is removed and the test is skipped
    // instead of failed.
    if (!compileLocale(folder, "de_DE") || !compileLocale(folder, "en_GB")) {
        folder.deleteRecursively();
        GTEST_SKIP() << "localedef or the locale sources de_DE and en_GB are missing";
    }
    // A copy of the process locale, because later setlocale calls may overwrite the returned
    // buffer. Each case compares against it.
    const std::string processLocale = std::setlocale(LC_ALL, nullptr);
    {
        // LOCPATH points the C library at the compiled locales. The scope restores the variable
        // before the folder is deleted.
        const test::ScopedEnvironmentVariable path("LOCPATH", folder.getFullPathName().toRawUTF8());
        const struct {
            const char* locale;
            const char* expected;
        } cases[] = {{"de_DE.ISO-8859-1", "de"}, {"en_GB.ISO-8859-1", "en"}, {"C", "en"}};
        for (const auto& c : cases) {
            const test::ScopedEnvironmentVariable all("LC_ALL", c.locale);
            EXPECT_EQ(systemDefaultLanguage(), c.expected) << c.locale;
            EXPECT_EQ(std::setlocale(LC_ALL, nullptr), processLocale) << c.locale;
        }
    }
    folder.deleteRecursively();
}
#endif

}  // namespace
}  // namespace vmp
