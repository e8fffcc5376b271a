/*
 * Turns the engine status, the stored settings and the held meter readings into the dashboard's
 * list of health items. makeHealthInputs flattens the three sources into one HealthInputs, and
 * buildHealthItems runs the device, signal and load rules in that order. Each rule appends a row
 * of kItems, so the order of the add calls is the order on screen. Paired rules joined by else
 * show at most one of the pair: a lost input hides the closed one, a missing cable hides the idle
 * one, a loop hides the loudspeaker warning.
 */
#include "engine/HealthDiagnostics.h"

#include <array>
#include <cstddef>

#include "platform/DeviceNames.h"

namespace vmp {
namespace {

using Severity = HealthItem::Severity;

// Each enumerator is the index of its row in kItems, and Count sizes that array, so a new item
// needs its row at the same position.
enum class Item {
    InputLost,
    InputClosed,
    Format,
    CableMissing,
    CableIdle,
    Loop,
    Feedback,
    Clip,
    DigitalSilence,
    TooQuiet,
    Noisy,
    Recalibrate,
    Underrun,
    Cpu,
    Count
};

// Title and text are narrow literals holding UTF-8 (umlauts, dashes); add converts them.
struct ItemText {
    Severity severity;
    const char* id;
    const char* title;
    const char* text;
};

// In the order of Item.
constexpr std::array<ItemText, static_cast<std::size_t>(Item::Count)> kItems{{
    {Severity::Error, "input-lost", "Mikrofonverbindung verloren",
     "Das ausgewählte Mikrofon ist nicht mehr verfügbar. Sobald es wieder angeschlossen ist, verbindet sich "
     "Velmora Pro automatisch neu."},
    {Severity::Error, "input-closed", "Kein Mikrofon aktiv",
     R"(Wähle unter "Mikrofon & Geräte" ein Aufnahmegerät aus.)"},
    {Severity::Error, "format", "Inkompatibles Audioformat",
     "Das Gerät lässt sich mit der gewählten Abtastrate nicht öffnen. Stelle in den "
     "Windows-Soundeinstellungen "
     "(Eigenschaften > Erweitert) 48000 Hz ein oder wähle eine andere Abtastrate."},
    {Severity::Warning, "cable-missing", "Virtuelles Mikrofon nicht installiert",
     R"(Ohne virtuelles Audiogerät können Discord, OBS & Co. die bearbeitete Stimme nicht empfangen. )"
     R"(Installiere VB-CABLE (Seite "Virtuelles Mikrofon").)"},
    {Severity::Warning, "cable-idle", "Virtuelles Mikrofon nicht verbunden",
     R"(VB-CABLE ist installiert, aber die Ausgabe ist nicht aktiv. Klicke auf "Automatisch verbinden".)"},
    {Severity::Error, "loop", "Rückkopplungsgefahr",
     "Monitoring und virtuelles Mikrofon nutzen dasselbe Ausgabegerät. Wähle für das Monitoring deine "
     "Kopfhörer."},
    {Severity::Warning, "feedback", "Monitoring über Lautsprecher",
     "Das Mithören über Lautsprecher kann vom Mikrofon wieder aufgenommen werden (Rückkopplung/Echo). "
     "Benutze "
     "Kopfhörer."},
    {Severity::Error, "clip", "Eingang übersteuert",
     "Das Signal erreicht bereits am Gerät 0 dBFS. Senke die Verstärkung am Mikrofon oder Audio-Interface – "
     "verzerrte Aufnahmen lassen sich nachträglich nicht reparieren."},
    {Severity::Warning, "digital-silence", "Kein Signal vom Mikrofon",
     R"(Das Gerät liefert nur Stille. Prüfe Stummschalter am Mikrofon/Headset und die Windows-Datenschutz-)"
     R"(einstellung "Apps den Zugriff auf das Mikrofon erlauben" (inkl. Desktop-Apps).)"},
    {Severity::Warning, "too-quiet", "Mikrofon zu leise",
     "Deine Stimme kommt sehr leise an. Erhöhe die Hardware-Verstärkung oder sprich näher am Mikrofon. "
     "Alternativ die Auto-Kalibrierung durchführen."},
    {Severity::Warning, "noisy", "Hintergrundgeräusche zu laut",
     "Der Rauschboden ist hoch. Aktiviere eine stärkere Rauschunterdrückung oder reduziere Störquellen "
     "(Lüfter, "
     "Fenster)."},
    {Severity::Info, "recalibrate", "Neue Kalibrierung empfohlen",
     "Die Umgebung ist deutlich lauter als bei der letzten Kalibrierung. Eine erneute Kalibrierung passt die "
     "Einstellungen an."},
    {Severity::Warning, "underrun", "Audioaussetzer",
     "Es gab Pufferunterläufe. Erhöhe in den Einstellungen die Puffergröße oder schließe CPU-intensive "
     "Programme."},
    {Severity::Warning, "cpu", "Hohe Audio-Auslastung",
     "Die Audioverarbeitung nutzt einen Großteil ihres Zeitbudgets. Größere Puffer oder eine niedrigere "
     "Rauschunterdrückungsstufe entlasten das System."},
}};

// Example: calibrated at -60 dB, a current floor of -50 dB is above -52, so Recalibrate is raised;
// it is not above -45, so Noisy is not. kCpuLoadLimit compares against the load as a 0 … 1
// fraction.
constexpr float kTooQuietDb = -36.0f;
constexpr float kNoisyFloorDb = -45.0f;
constexpr float kRecalibrateRiseDb = 8.0f;
constexpr float kCpuLoadLimit = 0.7f;

using ItemList = std::vector<HealthItem>;

// The id goes in as a plain literal; only title and text need the UTF-8 decode.
void add(ItemList& list, Item item) {
    const ItemText& t = kItems[static_cast<std::size_t>(item)];
    list.push_back({t.severity, t.id, juce::String::fromUTF8(t.title), juce::String::fromUTF8(t.text)});
}

void addDeviceItems(const HealthInputs& in, ItemList& list) {
    // Lost is checked before open, because a lost input is also not open and should not be
    // reported twice.
    if (in.inputLost)
        add(list, Item::InputLost);
    else if (!in.inputOpen)
        add(list, Item::InputClosed);
    if (in.formatProblem) add(list, Item::Format);

    if (!in.cableInstalled)
        add(list, Item::CableMissing);
    else if (!in.cableActive)
        add(list, Item::CableIdle);

    // Loop is raised whether or not monitoring is on; Feedback needs monitoring.
    if (in.monitorIsCable)
        add(list, Item::Loop);
    else if (in.monitoring && in.monitorIsLoudspeaker)
        add(list, Item::Feedback);
}

void addSignalItems(const HealthInputs& in, ItemList& list) {
    // Clip is checked before the open test, so a clip held from before the input closed still
    // shows for the rest of its hold.
    if (in.clipRecently) add(list, Item::Clip);
    if (!in.inputOpen) return;

    // Silence rules out TooQuiet, since a silent device has no voice level worth judging.
    if (in.digitalSilence)
        add(list, Item::DigitalSilence);
    else if (in.voiceRecently && in.voiceLevelDb < kTooQuietDb)
        add(list, Item::TooQuiet);
    if (in.noiseFloorDb > kNoisyFloorDb) add(list, Item::Noisy);

    // 0 marks an uncalibrated microphone, so a stored floor of exactly 0 dB also counts as
    // uncalibrated and never triggers Recalibrate.
    const bool calibrated = in.calibNoiseFloorDb != 0.0f;
    if (calibrated && in.noiseFloorDb > in.calibNoiseFloorDb + kRecalibrateRiseDb)
        add(list, Item::Recalibrate);
}

void addLoadItems(const HealthInputs& in, ItemList& list) {
    if (in.underrunRecently) add(list, Item::Underrun);
    if (in.cpuLoad > kCpuLoadLimit) add(list, Item::Cpu);
}

}  // namespace

HealthInputs makeHealthInputs(const EngineStatus& status, const HealthContext& context, float noiseFloorDb,
                              const HealthHoldState::Reading& holds) {
    HealthInputs in;
    in.inputOpen = status.inputOpen;
    in.inputLost = status.inputLost;
    in.cableInstalled = status.cableInstalled;
    // The cable counts as active only when routing is switched on and its device is open; an open
    // device with routing off reads as idle.
    in.cableActive = context.cableRouting && status.cableOpen;
    in.monitoring = context.monitoring;
    in.monitorIsLoudspeaker = isLoudspeakerName(context.monitorDevice);
    // The emptiness test keeps two unset choices ("" and "") from matching as a loop.
    in.monitorIsCable = context.monitorDevice.isNotEmpty() && context.monitorDevice == context.cableDevice;
    in.voiceLevelDb = holds.voiceLevelDb;
    in.noiseFloorDb = noiseFloorDb;
    in.calibNoiseFloorDb = context.calibNoiseFloorDb;
    in.voiceRecently = holds.voiceRecently;
    in.clipRecently = holds.clipRecently;
    in.underrunRecently = holds.underrunRecently;
    in.cpuLoad = status.cpuLoad;
    in.digitalSilence = status.digitalSilence;
    // An error text alone is not enough: it must come with a closed input, so a stale error after
    // a later successful open is ignored.
    in.formatProblem = status.inputError.isNotEmpty() && !status.inputOpen;
    return in;
}

std::vector<HealthItem> buildHealthItems(const HealthInputs& inputs) {
    ItemList list;
    // Device problems come first, then signal, then load, giving the most fundamental problem the
    // top of the list.
    addDeviceItems(inputs, list);
    addSignalItems(inputs, list);
    addLoadItems(inputs, list);
    return list;
}

}  // namespace vmp
