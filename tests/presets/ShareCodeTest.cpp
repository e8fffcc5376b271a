/*
 * Tests for preset share codes, which are the text "VMP1-" followed by Base64 of a zlib stream
 * holding one-line JSON and a zero byte. The helpers here unpack a code with the framework's own
 * zlib stream and can also wrap any JSON text as a code. That lets the tests check the encoder's
 * exact bytes and also feed the decoder payloads the encoder never writes. Every test gets its own
 * empty presets folder, so each file found there came from addSharedPreset.
 */
#include "presets/ShareCode.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <optional>

#include "presets/PresetFile.h"
#include "tests/presets/PresetTestFolder.h"

namespace vmp {
namespace {

// The message for text with no "VMP1-" prefix. A prefix in the wrong case also gets it.
const juce::String kNotACode =
    juce::String::fromUTF8("Das ist kein Velmora-Pro-Code. Er beginnt immer mit \"VMP1-\".");
// The message for text that has the prefix but fails at any later step: Base64, inflating,
// checksum or JSON shape.
const juce::String kDamaged =
    juce::String::fromUTF8("Der Code ist unvollständig oder beschädigt. Bitte komplett kopieren.");

// Sets one field by its key through the field table and returns the changed copy. A key that no
// field has leaves the params unchanged and raises no error.
ChainParams withField(ChainParams params, const std::string& key, double value) {
    for (const Field& field : fields())
        if (field.name == key) field.set(params, value);
    return params;
}

// The raw zlib bytes of a code: the first five characters ("VMP1-") are dropped and the rest is
// decoded from Base64. EXPECT rather than ASSERT lets a helper with a return value report the
// failure and still return what it decoded.
juce::MemoryBlock codeBytes(const juce::String& code) {
    juce::MemoryOutputStream bytes;
    EXPECT_TRUE(code.startsWith("VMP1-")) << code;
    EXPECT_TRUE(juce::Base64::convertFromBase64(bytes, code.substring(5))) << code;
    return bytes.getMemoryBlock();
}

// Inflated with the framework's stream, independent of the decoder under test.
juce::MemoryBlock inflate(const juce::MemoryBlock& compressed) {
    juce::MemoryInputStream source(compressed, false);
    juce::GZIPDecompressorInputStream zlib(source);
    juce::MemoryBlock inflated;
    zlib.readIntoMemoryBlock(inflated);
    return inflated;
}

// The JSON tree inside a code, so tests can look at which keys the encoder chose to write.
juce::var payload(const juce::String& code) {
    return juce::JSON::parse(inflate(codeBytes(code)).toString());
}

// A code around any JSON text, for payloads the encoder never writes.
juce::String codeFor(const juce::String& json) {
    juce::MemoryOutputStream compressed;
    {
        // The inner scope destroys the compressor before the data is read, so the stream is
        // flushed and its trailer written.
        juce::GZIPCompressorOutputStream zlib(compressed, 9);
        zlib.write(json.toRawUTF8(), json.getNumBytesAsUTF8() + 1);
    }
    return "VMP1-" + juce::Base64::toBase64(compressed.getData(), compressed.getDataSize());
}

// The names of an object's properties in stored order, so comparisons also check the order of the
// keys. The var must hold an object.
juce::StringArray propertyNames(const juce::var& object) {
    juce::StringArray names;
    for (const auto& property : object.getDynamicObject()->getProperties())
        names.add(property.name.toString());
    return names;
}

// A user preset (isFactory is false) built from a name, a description and params.
PresetInfo preset(const juce::String& name, const juce::String& description, const ChainParams& params) {
    return {name, description, false, {}, params};
}

class ShareCodeTest : public test::PresetFolderTest {};

// Changes fields in five parts of the chain and expects all of them, plus a non-ASCII description,
// to come back from both decodeShareCode and addSharedPreset.
TEST_F(ShareCodeTest, RoundTripKeepsNameDescriptionAndSound) {
    ChainParams params = defaultChainParams();
    params.comp.ratio = 5.0f;
    params.eq.band[3].gainDb = -4.5f;
    params.gate.enabled = false;
    params.enhancer.satType = 1;
    params.deEsser.freq = 7250.0f;
    const auto description = juce::String::fromUTF8("Wärmer – für Podcasts");
    const juce::String code = makeShareCode(preset("Mein Sound", description, params));
    // Everything after the prefix must be plain Base64 characters, so a code survives being pasted
    // into chat or mail.
    EXPECT_TRUE(
        code.substring(5).containsOnly("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="))
        << code;

    const DecodedShareCode decoded = decodeShareCode(code);
    ASSERT_EQ(decoded.message, "");
    EXPECT_EQ(decoded.preset.name, "Mein Sound");
    EXPECT_EQ(decoded.preset.description, description);
    EXPECT_EQ(decoded.preset.params, params);

    const AddedSharedPreset added = addSharedPreset(code, store_);
    ASSERT_EQ(added.message, "");
    EXPECT_EQ(added.name, "Mein Sound");
    // The file is named after the preset, so reading it back proves the import also wrote to disk.
    const auto stored = readPresetFile(folder_.getChildFile("Mein Sound.vmpreset"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->params, params);

    // With default params the "p" object is written empty, and decoding it fills every field from
    // the defaults again.
    const juce::String plain = makeShareCode(preset("Plain", "", defaultChainParams()));
    EXPECT_EQ(payload(plain)["p"].getDynamicObject()->getProperties().size(), 0);
    EXPECT_EQ(decodeShareCode(plain).preset.params, defaultChainParams());
}

// Pins the exact container: the zlib header for best compression, the inflated JSON with a zero
// byte at its end, and an Adler-32 trailer.
TEST_F(ShareCodeTest, PayloadIsALevelNineZlibStreamOfSingleLineJsonAndAZeroByte) {
    ChainParams params = defaultChainParams();
    params.enhancer.airDb = 2.5f;
    params.comp.ratio = 5.0f;
    const juce::MemoryBlock bytes = codeBytes(makeShareCode(preset("Talk", "", params)));
    // There must be more than the two header bytes and the four trailer bytes.
    ASSERT_GT(bytes.getSize(), 6u);
    EXPECT_EQ(static_cast<juce::uint8>(bytes[0]), 0x78);
    EXPECT_EQ(static_cast<juce::uint8>(bytes[1]), 0xDA);

    const juce::MemoryBlock inflated = inflate(bytes);
    ASSERT_GT(inflated.getSize(), 1u);
    EXPECT_EQ(inflated[inflated.getSize() - 1], 0);
    const auto* data = static_cast<const Bytef*>(inflated.getData());
    // The checksum is computed over every inflated byte, including the zero byte. It must equal
    // the last four stream bytes read big-endian, as zlib stores them.
    const uLong checksum = adler32(adler32(0, nullptr, 0), data, static_cast<uInt>(inflated.getSize()));
    const auto* end = static_cast<const juce::uint8*>(bytes.getData()) + bytes.getSize();
    EXPECT_EQ(juce::ByteOrder::bigEndianInt(end - 4), checksum);

    // The zero byte is left out before parsing.
    const juce::String json = juce::String::fromUTF8(static_cast<const char*>(inflated.getData()),
                                                     static_cast<int>(inflated.getSize()) - 1);
    const juce::var root = juce::JSON::parse(json);
    // Writing the parsed tree again on one line with up to 15 decimals must give the same text, so
    // the encoder writes that compact form and nothing else.
    EXPECT_EQ(json, juce::JSON::toString(root, true, 15));
    EXPECT_FALSE(json.containsAnyOf("\r\n"));
    EXPECT_EQ(propertyNames(root), juce::StringArray({"n", "d", "p"}));
    EXPECT_EQ(root["n"].toString(), "Talk");
    // Only the two changed fields appear. They are in field order, not in the order they were set
    // above.
    EXPECT_EQ(propertyNames(root["p"]), juce::StringArray({"comp.ratio", "enhancer.airDb"}));
    EXPECT_EQ(static_cast<double>(root["p"]["enhancer.airDb"]), 2.5);
}

// Each row sets one field and states the value the code must carry, or nothing when the field must
// be left out.
TEST_F(ShareCodeTest, ValuesAreRoundedHalfAwayFromZeroAndNearDefaultsAreLeftOut) {
    struct Case {
        const char* key;
        double value;
        std::optional<double> shared;
    };
    // 0.0625 sits exactly halfway at the third decimal, and it becomes ±0.063 with either sign.
    // 5e-7 from the default is dropped, but 2e-6 is kept even though it rounds to 0.0, so the
    // "near default" test works on the unrounded difference. The comp.ratio row drops out only
    // while its default is 3.
    const Case cases[] = {
        {"enhancer.bassDb", 1.23456, 1.235}, {"enhancer.bassDb", -1.23456, -1.235},
        {"enhancer.bassDb", 0.0625, 0.063},  {"enhancer.bassDb", -0.0625, -0.063},
        {"enhancer.bassDb", 5e-7, {}},       {"comp.ratio", 3.0 + 5e-7, {}},
        {"enhancer.bassDb", 2e-6, 0.0},      {"eq.band9.freq", 12345.6789, 12345.679},
    };
    for (const Case& c : cases) {
        const juce::var shared =
            payload(makeShareCode(preset("x", "", withField(defaultChainParams(), c.key, c.value))));
        const juce::StringArray keys = propertyNames(shared["p"]);
        if (!c.shared) {
            EXPECT_TRUE(keys.isEmpty()) << c.key << " " << c.value << ": " << keys.joinIntoString(",");
            continue;
        }
        // A kept value must be the only key in "p", and its value must equal the rounded number.
        ASSERT_EQ(keys, juce::StringArray(c.key)) << c.value;
        EXPECT_DOUBLE_EQ(static_cast<double>(shared["p"][c.key]), *c.shared) << c.key << " " << c.value;
    }
}

// The sender's input settings and macros differ from the defaults, yet "p" stays empty, so neither
// is ever encoded.
TEST_F(ShareCodeTest, InputSettingsNeverTravelAndMacrosOnlyArriveFromForeignCodes) {
    ChainParams sender = defaultChainParams();
    sender.input = {-6.0f, 2, true};
    sender.macros = {80.0f, 80.0f, 80.0f, 80.0f, 80.0f, 80.0f, 80.0f, 20.0f};
    EXPECT_TRUE(propertyNames(payload(makeShareCode(preset("x", "", sender)))["p"]).isEmpty());

    // A hand-made code with input keys, a macro, an out-of-range ratio and an unknown key. Only
    // the macro and the clamped ratio reach the params, and the rest are ignored without an error
    // message.
    const DecodedShareCode decoded = decodeShareCode(codeFor(
        R"({"n":"x","d":"","p":{"input.gainDb":-6,"input.mute":1,"macros.warmth":70,"comp.ratio":1000,)"
        R"("no.such.key":3}})"));
    ASSERT_EQ(decoded.message, "");
    ChainParams expected = defaultChainParams();
    expected.macros.warmth = 70.0f;
    expected.comp.ratio = 20.0f;  // clamped
    EXPECT_EQ(decoded.preset.params, expected);
}

// Pasted text may hold whitespace and line breaks anywhere, including inside the prefix region,
// and text before or after the code. The decoder must strip all of it.
TEST_F(ShareCodeTest, PastedCodesMayBeSplitOrFollowText) {
    ChainParams params = defaultChainParams();
    params.gate.thresholdDb = -38.5f;
    const juce::String code = makeShareCode(preset("Talk", "kurz", params));
    juce::String split;
    // 16-character pieces joined by CRLF, which is how a mail program might wrap the code.
    for (int i = 0; i < code.length(); i += 16) split << code.substring(i, i + 16) << "\r\n";
    const juce::String pasted[] = {
        split,
        code.substring(0, 9) + " \t " + code.substring(9, 30) + "\n" + code.substring(30),
        "Hier mein Sound: " + code,
        "Hier mein Sound:\n  " + code + "\n",
    };
    for (const auto& text : pasted) {
        const DecodedShareCode decoded = decodeShareCode(text);
        ASSERT_EQ(decoded.message, "") << text;
        EXPECT_EQ(decoded.preset.name, "Talk");
        EXPECT_EQ(decoded.preset.description, "kurz");
        EXPECT_EQ(decoded.preset.params, params) << text;
    }
}

// Each row must give its message both from decoding and from adding, with an empty name.
// Afterwards the folder must still be empty.
TEST_F(ShareCodeTest, BrokenCodesGiveTheirMessageAndStoreNothing) {
    const juce::String code =
        makeShareCode(preset("Talk", "", withField(defaultChainParams(), "comp.ratio", 6)));
    const int middle = code.length() / 2;
    // One character in the middle is swapped for another Base64 letter. The length and alphabet
    // stay valid, so only inflating or the checksum can catch it.
    const juce::String flipped =
        code.substring(0, middle) + (code[middle] == 'A' ? "B" : "A") + code.substring(middle + 1);
    const std::pair<juce::String, juce::String> cases[] = {
        {"", kNotACode},
        {"Hallo, hier mein Sound!", kNotACode},
        {code.replace("VMP1-", "vmp1-"), kNotACode},
        {"VMP1-", kDamaged},
        {"VMP1-@@@@", kDamaged},
        {code.dropLastCharacters(1), kDamaged},  // Base64 cut
        {code.dropLastCharacters(4), kDamaged},  // only the Adler-32 trailer cut
        {flipped, kDamaged},
        {"VMP1-" + juce::Base64::toBase64("not compressed"), kDamaged},
        {codeFor("not json"), kDamaged},
        {codeFor("[1, 2]"), kDamaged},
        {codeFor(R"({"n":"x","d":""})"), kDamaged},
        {codeFor(R"({"n":"x","d":"","p":[1]})"), kDamaged},
    };
    for (const auto& [text, message] : cases) {
        EXPECT_EQ(decodeShareCode(text).message, message) << text;
        const AddedSharedPreset added = addSharedPreset(text, store_);
        EXPECT_EQ(added.message, message) << text;
        EXPECT_EQ(added.name, "") << text;
    }
    EXPECT_EQ(folder_.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 0);
}

// Runs in order on one folder: later rows meet the files of earlier ones.
TEST_F(ShareCodeTest, StoredNamesAndFilesFollowTheSharingRules) {
    struct Case {
        juce::String sent;
        juce::String file;
        juce::String name;
    };
    const juce::String digits = juce::String::repeatedString("0123456789", 8);
    // "Natural Studio" gets " (geteilt)" and then numbered copies, with no space before the number
    // in the file name. "Warm" is kept, and a padded "Warm" is trimmed and gets "2" when it
    // collides. Names differing only in case do not collide. Blank names get a default. Characters
    // such as /, : and ? are dropped from the file name but kept in the name. The 80-digit name is
    // cut to 60.
    const Case cases[] = {
        {"Natural Studio", "Natural Studio (geteilt).vmpreset", "Natural Studio (geteilt)"},
        {"Natural Studio", "Natural Studio (geteilt)(2).vmpreset", "Natural Studio (geteilt) (2)"},
        {"Natural Studio", "Natural Studio (geteilt)(3).vmpreset", "Natural Studio (geteilt) (3)"},
        {"Warm", "Warm.vmpreset", "Warm"},
        {"  Warm ", "Warm2.vmpreset", "Warm 2"},
        {"natural studio", "natural studio.vmpreset", "natural studio"},
        {" \t ", "Geteiltes Preset.vmpreset", "Geteiltes Preset"},
        {"a/b:c?", "abc.vmpreset", "a/b:c?"},
        {digits, digits.substring(0, 60) + ".vmpreset", digits.substring(0, 60)},
    };
    // 300 characters, so the 200-character cut of the description is checked on every row.
    const juce::String description = juce::String::repeatedString("abcdefghij", 30);
    const ChainParams params = withField(defaultChainParams(), "comp.ratio", 4);
    for (const Case& c : cases) {
        const AddedSharedPreset added =
            addSharedPreset(makeShareCode(preset(c.sent, description, params)), store_);
        ASSERT_EQ(added.message, "") << c.sent;
        EXPECT_EQ(added.name, c.name) << c.sent;
        const auto stored = readPresetFile(folder_.getChildFile(c.file));
        ASSERT_TRUE(stored) << c.file;
        EXPECT_EQ(stored->name, c.name);
        EXPECT_EQ(stored->description, description.substring(0, 200));
        EXPECT_EQ(stored->params, params);
    }
    // One file per row, so no row overwrote an earlier file.
    EXPECT_EQ(folder_.getNumberOfChildFiles(juce::File::findFiles), static_cast<int>(std::size(cases)));
}

// A store whose folder does not exist. The import must fail with the save message and must not
// create the folder.
TEST_F(ShareCodeTest, AFolderThatCannotBeWrittenGivesTheSaveMessage) {
    const PresetStore missing(folder_.getChildFile("not there"));
    const AddedSharedPreset added =
        addSharedPreset(makeShareCode(preset("Talk", "", defaultChainParams())), missing);
    EXPECT_EQ(added.message, "Preset konnte nicht gespeichert werden.");
    EXPECT_EQ(added.name, "");
    EXPECT_FALSE(missing.folder().exists());
}

}  // namespace
}  // namespace vmp
