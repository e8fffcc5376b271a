/*
 * Turns the engine status and a TileContext into each dashboard tile's German text and colour, and
 * formats the health items for the diagnostics editor. dashboardTileValue picks one helper per
 * tile. The numeric tiles colour their value through byThresholds, which compares it against a
 * good limit and a warn limit. Platform differences are fixed at compile time: on Linux the
 * virtual microphone's name, the missing-cable text and four health item texts are replaced.
 * diagnosticsText translates every piece of every item as it joins them.
 */
#include "ui/pages/DashboardPageTiles.h"

#include "i18n/Translation.h"
#include "platform/VirtualCableNames.h"
#include "ui/look/Palette.h"

namespace vmp::ui {
namespace {

// These limits pair with byThresholds: latency in ms, CPU load as a fraction of the time budget,
// and noise floor in dBFS.
constexpr float kLatencyGoodMs = 30.0f;
constexpr float kLatencyWarnMs = 60.0f;
constexpr float kLoadGood = 0.5f;
constexpr float kLoadWarn = 0.8f;
constexpr float kNoiseGoodDb = -55.0f;
constexpr float kNoiseWarnDb = -45.0f;

// The limits are strict. A value equal to good already gets the warn colour, and one equal to warn
// gets the bad colour. For example, a load of 0.5 gives warn, and a noise floor of -50 dBFS gives
// warn because it lies between -55 and -45.
juce::Colour byThresholds(float value, float good, float warn) {
    const auto& colours = palette();
    if (value < good) return colours.good;
    return value < warn ? colours.warn : colours.bad;
}

// The recording side other programs pick as their microphone.
const char* virtualMicName() {
#if JUCE_LINUX
    return kVirtualMicSourceDescription;
#else
    return "CABLE Output";
#endif
}

juce::String cableMissingText() {
#if JUCE_LINUX
    return "Virtuelles Kabel nicht eingerichtet";
#else
    return "VB-CABLE nicht installiert";
#endif
}

TileValue microphone(const EngineStatus& status) {
    const auto& colours = palette();
    if (status.inputOpen) {
        const int channels = status.inputChannels;
        // The device name is cut at its first "(" and trimmed, so "Headset (USB Audio)" shows as
        // "Headset". A name without "(" is kept whole.
        const juce::String name = status.inputName.upToFirstOccurrenceOf("(", false, false).trim();
        // A rate of 48000 shows as "48.0 kHz". "e" makes the plural "Kanale", added for any count
        // but 1, including 0.
        return {name + "\n" + juce::String(status.inputSampleRate / 1000.0, 1) +
                    juce::String::fromUTF8(" kHz · ") + juce::String(channels) + " Kanal" +
                    (channels != 1 ? "e" : ""),
                colours.good};
    }
    // inputLost only matters when the input is not open. An open input wins even if the lost flag
    // is set.
    if (status.inputLost)
        return {juce::String::fromUTF8("Verbindung verloren – warte auf Gerät"), colours.bad};
    return {"Kein Mikrofon aktiv", colours.bad};
}

TileValue virtualMic(const EngineStatus& status, bool cableRouting) {
    const auto& colours = palette();
    // A missing cable outranks everything else. An installed cable gets the good colour only when
    // routing is on and the cable is open; otherwise it shows "Nicht verbunden" in the warn
    // colour.
    if (!status.cableInstalled) return {cableMissingText(), colours.bad};
    if (cableRouting && status.cableOpen)
        return {"Aktiv: \"" + juce::String(virtualMicName()) + "\"", colours.good};
    return {"Nicht verbunden", colours.warn};
}

TileValue latency(const EngineStatus& status) {
    // Without a microphone there is no latency to judge: a neutral dot, not a green one.
    if (!status.inputOpen) return {juce::String::fromUTF8("–"), palette().textMuted};
    // The value is shown to one decimal: 12.34 ms reads "12.3 ms". It turns warn at 30 ms and bad
    // at 60 ms.
    const float ms = status.latencyToCableMs;
    return {juce::String(ms, 1) + juce::String::fromUTF8(" ms (Mikrofon → virtuelles Mikrofon)"),
            byThresholds(ms, kLatencyGoodMs, kLatencyWarnMs)};
}

TileValue load(const EngineStatus& status) {
    // cpuLoad is displayed times 100 but judged as a fraction. For example, 0.734 shows "73.4 %"
    // and gets the warn colour, since it is at least 0.5 and below 0.8.
    return {juce::String(status.cpuLoad * 100.0f, 1) + " % des Zeitbudgets",
            byThresholds(status.cpuLoad, kLoadGood, kLoadWarn)};
}

TileValue preset(const TileContext& context) {
    const juce::String suffix =
        context.presetModified ? juce::String::fromUTF8(" (geändert)") : juce::String();
    return {context.presetName + suffix, palette().accent};
}

TileValue noiseFloor(const TileContext& context) {
    return {juce::String(context.noiseFloorDb, 1) + " dBFS",
            byThresholds(context.noiseFloorDb, kNoiseGoodDb, kNoiseWarnDb)};
}

TileValue voice(const TileContext& context) {
    const auto& colours = palette();
    return context.voiceActive ? TileValue{"Sprache erkannt", colours.good}
                               : TileValue{"Stille", colours.textMuted};
}

TileValue dropouts(const EngineStatus& status, const TileContext& context) {
    const auto& colours = palette();
    // Only underrunRecently sets the colour. A large total count alone still shows the good
    // colour.
    return {juce::String(status.underruns) + juce::String::fromUTF8(" Pufferunterläufe"),
            context.underrunRecently ? colours.warn : colours.good};
}

// Each label ends in two spaces that separate it from the title. Info and any value outside the
// three cases fall through to "HINWEIS  ".
juce::String severityLabel(HealthItem::Severity severity) {
    switch (severity) {
        case HealthItem::Severity::Error:
            return "FEHLER  ";
        case HealthItem::Severity::Warning:
            return "WARNUNG  ";
        case HealthItem::Severity::Info:
            break;
    }
    return "HINWEIS  ";
}

// On Linux the cable is the program's own and the sound settings are the
// audio server's, so the items that speak of Windows or VB-CABLE say so.
juce::String platformItemText(const HealthItem& item) {
#if JUCE_LINUX
    // The table is searched linearly by item id. Ids not in it keep item.text. On other platforms
    // every item keeps item.text.
    struct LinuxText {
        const char* id;
        const char* text;
    };
    static constexpr LinuxText kLinuxTexts[] = {
        {"format",
         "Das Gerät lässt sich mit der gewählten Abtastrate nicht öffnen. Wähle in den Einstellungen eine "
         "andere "
         "Abtastrate oder stelle in den Audioeinstellungen des Systems (z. B. pavucontrol) 48000 Hz ein."},
        {"cable-missing",
         R"(Ohne virtuelles Audiogerät können Discord, OBS & Co. die bearbeitete Stimme nicht empfangen. )"
         R"(Richte das virtuelle Kabel ein (Seite "Virtuelles Mikrofon").)"},
        {"cable-idle",
         R"(Das virtuelle Kabel ist eingerichtet, aber die Ausgabe ist nicht aktiv. Klicke auf "Automatisch )"
         R"(verbinden".)"},
        {"digital-silence",
         "Das Gerät liefert nur Stille. Prüfe Stummschalter am Mikrofon/Headset und ob der Eingang in den "
         "Audioeinstellungen des Systems (z. B. pavucontrol) stummgeschaltet ist."},
    };
    for (const auto& entry : kLinuxTexts)
        if (item.id == entry.id) return juce::String::fromUTF8(entry.text);
#endif
    return item.text;
}

}  // namespace

// Each tile has its own helper. The Dropouts case and the Count sentinel both break out to the
// final return.
TileValue dashboardTileValue(DashboardTile tile, const EngineStatus& status, const TileContext& context) {
    switch (tile) {
        case DashboardTile::Microphone:
            return microphone(status);
        case DashboardTile::VirtualMic:
            return virtualMic(status, context.cableRouting);
        case DashboardTile::Latency:
            return latency(status);
        case DashboardTile::Load:
            return load(status);
        case DashboardTile::Preset:
            return preset(context);
        case DashboardTile::NoiseFloor:
            return noiseFloor(context);
        case DashboardTile::Voice:
            return voice(context);
        case DashboardTile::Dropouts:
        case DashboardTile::Count:
            break;
    }
    // Both Dropouts and Count end up here, so even Count yields the dropouts tile.
    return dropouts(status, context);
}

juce::String diagnosticsText(const std::vector<HealthItem>& items) {
    // An empty list becomes a single all-clear line instead of an empty editor.
    if (items.empty())
        return vmp::translate(juce::String::fromUTF8("Alles in Ordnung – keine Probleme erkannt."));
    juce::String text;
    // Each item takes two lines: label and title together, then its text indented by four spaces.
    for (const auto& item : items)
        text << vmp::translate(severityLabel(item.severity)) << vmp::translate(item.title) << "\n    "
             << vmp::translate(platformItemText(item)) << "\n";
    return text;
}

}  // namespace vmp::ui
