// The dashboard's tile texts and colours and the diagnostics text, from
// status records built by hand.
#include "ui/pages/DashboardPageTiles.h"

#include <gtest/gtest.h>

#include "i18n/Translation.h"
#include "ui/look/Palette.h"

namespace vmp::ui {
namespace {

// Names the palette colour a tile value should carry, so the cases can be read without palette
// lookups.
enum class Dot { Good, Warn, Bad, Accent, Muted };

juce::Colour colourOf(Dot dot) {
    const auto& p = palette();
    switch (dot) {
        case Dot::Good:
            return p.good;
        case Dot::Warn:
            return p.warn;
        case Dot::Bad:
            return p.bad;
        case Dot::Accent:
            return p.accent;
        case Dot::Muted:
            // Muted leaves the switch and falls through to the muted text colour.
            break;
    }
    return p.textMuted;
}

// Only the input fields are set: open, named, at 48 kHz with the given channel count. Everything
// else keeps its default.
EngineStatus openInput(const char* name, int channels) {
    EngineStatus s;
    s.inputOpen = true;
    s.inputName = name;
    s.inputSampleRate = 48000.0;
    s.inputChannels = channels;
    return s;
}

TEST(DashboardPageTiles, EachTileFollowsItsStatusAndThresholds) {
    struct Case {
        const char* what;
        DashboardTile tile;
        EngineStatus status;
        TileContext context;
        juce::String text;
        Dot dot;
    };
    EngineStatus lost;
    lost.inputLost = true;
    EngineStatus cable;
    cable.cableInstalled = true;
    cable.cableOpen = true;
    auto withLatency = [](float ms) {
        EngineStatus s = openInput("Mic", 1);
        s.latencyToCableMs = ms;
        return s;
    };
    auto withLoad = [](float load) {
        EngineStatus s;
        s.cpuLoad = load;
        return s;
    };
    auto noise = [](float db) {
        TileContext c;
        c.noiseFloorDb = db;
        return c;
    };
    EngineStatus underruns;
    underruns.underruns = 3;
    // Read from the cases, the first field marks the cable as routed, then come the preset name,
    // modified flag, noise floor, voice detected and held underruns.
    const TileContext routed{true, {}, false, 0.0f, false, false};
    const juce::String midDot = juce::String::fromUTF8(" · ");
    // The cases fit these bounds. Latency: below 30 ms is good, from 30 ms a warning, from 60 ms
    // bad, and 29.94 still counts as good although it shows as 29.9. Load: 0.5 warns and 0.8 is
    // bad. Noise floor: -55 warns and -45 is bad. Underruns warn only while the context holds
    // them. The device name is cut before its bracket.
    const Case cases[] = {
        {"one channel",
         DashboardTile::Microphone,
         openInput("USB Mic (Realtek)", 1),
         {},
         "USB Mic\n48.0 kHz" + midDot + "1 Kanal",
         Dot::Good},
        {"two channels",
         DashboardTile::Microphone,
         openInput("USB Mic (Realtek)", 2),
         {},
         "USB Mic\n48.0 kHz" + midDot + "2 Kanale",
         Dot::Good},
        {"lost",
         DashboardTile::Microphone,
         lost,
         {},
         juce::String::fromUTF8("Verbindung verloren – warte auf Gerät"),
         Dot::Bad},
        {"no input", DashboardTile::Microphone, {}, {}, "Kein Mikrofon aktiv", Dot::Bad},
#if JUCE_LINUX
        {"cable routed", DashboardTile::VirtualMic, cable, routed, "Aktiv: \"Velmora Pro Microphone\"",
         Dot::Good},
        {"no cable", DashboardTile::VirtualMic, {}, routed, "Virtuelles Kabel nicht eingerichtet", Dot::Bad},
#else
        {"cable routed", DashboardTile::VirtualMic, cable, routed, "Aktiv: \"CABLE Output\"", Dot::Good},
        {"no cable", DashboardTile::VirtualMic, {}, routed, "VB-CABLE nicht installiert", Dot::Bad},
#endif
        {"cable not routed", DashboardTile::VirtualMic, cable, {}, "Nicht verbunden", Dot::Warn},
        {"latency 29.9",
         DashboardTile::Latency,
         withLatency(29.94f),
         {},
         juce::String::fromUTF8("29.9 ms (Mikrofon → virtuelles Mikrofon)"),
         Dot::Good},
        {"latency 30",
         DashboardTile::Latency,
         withLatency(30.0f),
         {},
         juce::String::fromUTF8("30.0 ms (Mikrofon → virtuelles Mikrofon)"),
         Dot::Warn},
        {"latency 60",
         DashboardTile::Latency,
         withLatency(60.0f),
         {},
         juce::String::fromUTF8("60.0 ms (Mikrofon → virtuelles Mikrofon)"),
         Dot::Bad},
        {"latency closed", DashboardTile::Latency, {}, {}, juce::String::fromUTF8("–"), Dot::Muted},
        {"load 0.49", DashboardTile::Load, withLoad(0.49f), {}, "49.0 % des Zeitbudgets", Dot::Good},
        {"load 0.5", DashboardTile::Load, withLoad(0.5f), {}, "50.0 % des Zeitbudgets", Dot::Warn},
        {"load 0.8", DashboardTile::Load, withLoad(0.8f), {}, "80.0 % des Zeitbudgets", Dot::Bad},
        {"preset",
         DashboardTile::Preset,
         {},
         {false, "Podcast", false, 0.0f, false, false},
         "Podcast",
         Dot::Accent},
        {"preset modified",
         DashboardTile::Preset,
         {},
         {false, "Podcast", true, 0.0f, false, false},
         juce::String::fromUTF8("Podcast (geändert)"),
         Dot::Accent},
        {"noise -55.1", DashboardTile::NoiseFloor, {}, noise(-55.1f), "-55.1 dBFS", Dot::Good},
        {"noise -55", DashboardTile::NoiseFloor, {}, noise(-55.0f), "-55.0 dBFS", Dot::Warn},
        {"noise -45", DashboardTile::NoiseFloor, {}, noise(-45.0f), "-45.0 dBFS", Dot::Bad},
        {"voice",
         DashboardTile::Voice,
         {},
         {false, {}, false, 0.0f, true, false},
         "Sprache erkannt",
         Dot::Good},
        {"silence", DashboardTile::Voice, {}, {}, "Stille", Dot::Muted},
        {"underruns held",
         DashboardTile::Dropouts,
         underruns,
         {false, {}, false, 0.0f, false, true},
         juce::String::fromUTF8("3 Pufferunterläufe"),
         Dot::Warn},
        {"underruns past",
         DashboardTile::Dropouts,
         underruns,
         {},
         juce::String::fromUTF8("3 Pufferunterläufe"),
         Dot::Good},
    };
    for (const auto& c : cases) {
        // Each case checks both text and colour, and the case name is printed on failure.
        const TileValue value = dashboardTileValue(c.tile, c.status, c.context);
        EXPECT_EQ(value.text, c.text) << c.what;
        EXPECT_EQ(value.colour, colourOf(c.dot)) << c.what;
    }
}

HealthItem item(HealthItem::Severity severity, const char* id, const char* title, const char* text) {
    // Title and text are converted from UTF-8, so umlauts in test items survive.
    return {severity, id, juce::String::fromUTF8(title), juce::String::fromUTF8(text)};
}

TEST(DashboardPageTiles, DiagnosticsWriteOneBlockPerItemWithItsSeverity) {
    const std::vector<HealthItem> items{
        item(HealthItem::Severity::Error, "x", "Titel A", "Text A"),
        item(HealthItem::Severity::Warning, "y", "Titel B", "Text B"),
        item(HealthItem::Severity::Info, "z", "Titel C", "Text C"),
    };
    // Each item becomes two lines: the severity word, two spaces and the title, then the text
    // indented by four spaces.
    EXPECT_EQ(diagnosticsText(items),
              "FEHLER  Titel A\n    Text A\nWARNUNG  Titel B\n    Text B\nHINWEIS  Titel C\n    Text C\n");
    // An empty list gives a single sentence with no trailing newline.
    EXPECT_EQ(diagnosticsText({}), juce::String::fromUTF8("Alles in Ordnung – keine Probleme erkannt."));
}

TEST(DashboardPageTiles, DiagnosticsAreTranslatedAndUseThePlatformsWording) {
    HealthInputs in;
    in.inputOpen = true;
    in.noiseFloorDb = -80.0f;
    // English applies only while the texts are built; German is restored before the checks so that
    // later tests start in German.
    setLanguage("en");
    const juce::String text = diagnosticsText(buildHealthItems(in));
    const juce::String allGood = diagnosticsText({});
    setLanguage("de");
#if JUCE_LINUX
    // With just an open input and a quiet floor, the only item is the warning about the missing
    // virtual microphone. Its remedy sentence differs between platforms.
    EXPECT_EQ(
        text,
        "WARNING  Virtual microphone not installed\n    Without a virtual audio device, Discord, OBS & co. "
        "cannot receive your processed voice. Set up the virtual cable (page \"Virtual microphone\").\n");
#else
    EXPECT_EQ(
        text,
        "WARNING  Virtual microphone not installed\n    Without a virtual audio device, Discord, OBS & co. "
        "cannot receive your processed voice. Install VB-CABLE (page \"Virtual microphone\").\n");
#endif
    EXPECT_EQ(allGood, juce::String::fromUTF8("All good – no problems found."));
}

#if JUCE_LINUX
TEST(DashboardPageTiles, LinuxReplacesEveryWindowsOrVbCableDiagnostic) {
    // Every flag is set whose diagnostic has platform-specific wording, so that all of them appear
    // in one text.
    HealthInputs in;
    in.formatProblem = true;
    in.cableInstalled = true;
    in.inputOpen = true;
    in.digitalSilence = true;
    in.noiseFloorDb = -80.0f;
    const juce::String text = diagnosticsText(buildHealthItems(in));
    EXPECT_FALSE(text.contains("Windows")) << text;
    EXPECT_FALSE(text.contains("VB-CABLE")) << text;
    EXPECT_TRUE(text.contains("pavucontrol) 48000 Hz ein.")) << text;
    EXPECT_TRUE(text.contains("Das virtuelle Kabel ist eingerichtet")) << text;
    EXPECT_TRUE(text.contains("pavucontrol) stummgeschaltet ist.")) << text;
}
#endif

}  // namespace
}  // namespace vmp::ui
