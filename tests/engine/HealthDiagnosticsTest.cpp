/*
 * Tests the health diagnostics in three layers. buildHealthItems turns one HealthInputs snapshot
 * into an ordered list of items. makeHealthInputs builds that snapshot from EngineStatus,
 * HealthContext, a noise floor and a HealthHoldState reading. HealthHoldState::advance turns
 * per-refresh samples into held "recently" flags and a slowly falling peak level. Most checks are
 * tables of cases: each starts from a fresh baseline, applies one change and compares the result.
 */
#include "engine/HealthDiagnostics.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>

#include <gtest/gtest.h>

namespace vmp {
namespace {

using Severity = HealthItem::Severity;
using Ids = std::vector<std::string>;

// Microphone open and speaking at a good level, cable installed and routed,
// no monitoring, quiet room, low load.
HealthInputs allFine() {
    // Baseline that yields no items: voice at -20 dB is above the -36 dB quiet limit, the floor at
    // -70 dB is below the -45 dB noisy limit, and load 0.1 is below 0.7. calibNoiseFloorDb keeps
    // its default, which the uncalibrated case below shows never triggers recalibrate, even at -10
    // dB.
    HealthInputs in;
    in.inputOpen = true;
    in.cableInstalled = true;
    in.cableActive = true;
    in.voiceLevelDb = -20.0f;
    in.noiseFloorDb = -70.0f;
    in.voiceRecently = true;
    in.cpuLoad = 0.1f;
    return in;
}

// Keeps only the ids, in order, so a comparison checks both which items appear and their order;
// std::string lets gtest print the vectors on failure.
Ids idsOf(const std::vector<HealthItem>& items) {
    Ids ids;
    for (const HealthItem& item : items) ids.push_back(item.id.toStdString());
    return ids;
}

// change edits a copy of allFine(); expected is the exact ordered id list, so an extra item fails
// as surely as a missing one.
struct Situation {
    const char* name;
    std::function<void(HealthInputs&)> change;
    Ids expected;
};

const Situation kSituations[] = {
    {"all fine", [](HealthInputs&) {}, {}},
    {"no microphone: no level, noise or silence items",
     [](HealthInputs& in) {
         // A closed input suppresses every signal-based item, though each would fire here: digital
         // silence, a -60 dB level, a -20 dB floor and a floor 50 dB above calibration.
         in.inputOpen = false;
         in.digitalSilence = true;
         in.voiceLevelDb = -60.0f;
         in.noiseFloorDb = -20.0f;
         in.calibNoiseFloorDb = -70.0f;
     },
     {"input-closed"}},
    {"no microphone, no cable",
     [](HealthInputs& in) {
         // Cable items still appear with the input closed; only the signal checks depend on the
         // open input.
         in.inputOpen = false;
         in.cableInstalled = false;
         in.cableActive = false;
     },
     {"input-closed", "cable-missing"}},
    {"microphone unplugged",
     [](HealthInputs& in) {
         // inputLost replaces input-closed rather than adding to it, although inputOpen is false.
         in.inputOpen = false;
         in.inputLost = true;
     },
     {"input-lost"}},
    {"input refuses the sample rate",
     [](HealthInputs& in) {
         // A format problem is reported next to input-closed, unlike a lost input.
         in.inputOpen = false;
         in.formatProblem = true;
     },
     {"input-closed", "format"}},
    {"cable installed but not routed", [](HealthInputs& in) { in.cableActive = false; }, {"cable-idle"}},
    {"monitoring on loudspeakers",
     [](HealthInputs& in) {
         // Feedback needs monitoring switched on as well; the next case, a loudspeaker with
         // monitoring off, expects no item.
         in.monitoring = true;
         in.monitorIsLoudspeaker = true;
     },
     {"feedback"}},
    {"loudspeaker chosen but monitoring off", [](HealthInputs& in) { in.monitorIsLoudspeaker = true; }, {}},
    {"monitor is the cable, monitoring off", [](HealthInputs& in) { in.monitorIsCable = true; }, {"loop"}},
    {"monitor is the cable, monitoring on a loudspeaker name",
     [](HealthInputs& in) {
         // A monitor that is the cable gives loop whether monitoring is on or off, and loop then
         // takes the place of feedback.
         in.monitorIsCable = true;
         in.monitoring = true;
         in.monitorIsLoudspeaker = true;
     },
     {"loop"}},
    {"recent clip", [](HealthInputs& in) { in.clipRecently = true; }, {"clip"}},
    {"digital silence wins over too quiet",
     [](HealthInputs& in) {
         // Digital silence hides too-quiet even though -60 dB is far below the limit.
         in.digitalSilence = true;
         in.voiceLevelDb = -60.0f;
     },
     {"digital-silence"}},
    {"digital silence and noisy",
     [](HealthInputs& in) {
         // Noise is still judged during digital silence: -40 dB is above the -45 dB limit.
         in.digitalSilence = true;
         in.noiseFloorDb = -40.0f;
     },
     {"digital-silence", "noisy"}},
    {"too quiet and noisy",
     [](HealthInputs& in) {
         // Just past both limits, so both items appear in rule order: too-quiet before noisy.
         in.voiceLevelDb = -36.1f;
         in.noiseFloorDb = -44.9f;
     },
     {"too-quiet", "noisy"}},
    {"level exactly at the quiet limit, floor exactly at the noisy limit",
     [](HealthInputs& in) {
         // Exactly at both limits no item appears, so both comparisons are strict.
         in.voiceLevelDb = -36.0f;
         in.noiseFloorDb = -45.0f;
     },
     {}},
    {"quiet level without recent voice",
     [](HealthInputs& in) {
         // Too-quiet is only judged while voice was recent, so -80 dB alone reports nothing.
         in.voiceRecently = false;
         in.voiceLevelDb = -80.0f;
     },
     {}},
    {"room 9 dB louder than at calibration",
     [](HealthInputs& in) {
         // The room is 9 dB louder than at calibration; -61 dB is still below the noisy limit, so
         // recalibrate is the only item.
         in.calibNoiseFloorDb = -70.0f;
         in.noiseFloorDb = -61.0f;
     },
     {"recalibrate"}},
    {"room 8 dB louder than at calibration",
     [](HealthInputs& in) {
         // An 8 dB rise stays silent, so the recalibration trigger lies above 8 dB and no higher
         // than 9 dB.
         in.calibNoiseFloorDb = -70.0f;
         in.noiseFloorDb = -62.0f;
     },
     {}},
    {"uncalibrated microphone in a loud room", [](HealthInputs& in) { in.noiseFloorDb = -10.0f; }, {"noisy"}},
    {"calibration floor not a number",
     [](HealthInputs& in) {
         // A NaN calibration floor makes the rise comparison fail, so no recalibrate item appears;
         // -50 dB is not noisy either.
         in.calibNoiseFloorDb = std::numeric_limits<float>::quiet_NaN();
         in.noiseFloorDb = -50.0f;
     },
     {}},
    {"recent dropout", [](HealthInputs& in) { in.underrunRecently = true; }, {"underrun"}},
    {"load exactly at the limit", [](HealthInputs& in) { in.cpuLoad = 0.7f; }, {}},
    {"load above the limit", [](HealthInputs& in) { in.cpuLoad = 0.71f; }, {"cpu"}},
    {"many problems with an open microphone, in rule order",
     [](HealthInputs& in) {
         // With the input open, the expected list fixes the full order in which buildHealthItems
         // emits its rules.
         in.cableInstalled = false;
         in.monitorIsCable = true;
         in.clipRecently = true;
         in.digitalSilence = true;
         in.noiseFloorDb = -30.0f;
         in.calibNoiseFloorDb = -60.0f;
         in.underrunRecently = true;
         in.cpuLoad = 1.0f;
     },
     {"cable-missing", "loop", "clip", "digital-silence", "noisy", "recalibrate", "underrun", "cpu"}},
    {"the other branches, in rule order",
     [](HealthInputs& in) {
         // Covers the alternatives of the previous case: cable-idle instead of cable-missing,
         // feedback instead of loop, too-quiet instead of digital-silence.
         in.cableActive = false;
         in.monitoring = true;
         in.monitorIsLoudspeaker = true;
         in.voiceLevelDb = -50.0f;
     },
     {"cable-idle", "feedback", "too-quiet"}},
    {"lost microphone with load problems",
     [](HealthInputs& in) {
         // With a lost input, format, clip, underrun and load items survive; only input-closed and
         // the level and noise items drop out.
         in.inputOpen = false;
         in.inputLost = true;
         in.formatProblem = true;
         in.clipRecently = true;
         in.underrunRecently = true;
         in.cpuLoad = 0.9f;
     },
     {"input-lost", "format", "clip", "underrun", "cpu"}},
};

// Every situation gets a fresh baseline; the streamed name identifies the failing case.
TEST(HealthDiagnostics, SituationsGiveTheirItemsInRuleOrder) {
    for (const Situation& s : kSituations) {
        HealthInputs in = allFine();
        s.change(in);
        EXPECT_EQ(idsOf(buildHealthItems(in)), s.expected) << s.name;
    }
}

// Expected content of one item; the strings are converted with juce::String::fromUTF8 before being
// compared.
struct ExpectedItem {
    const char* id;
    Severity severity;
    const char* title;  // UTF-8
    const char* text;   // UTF-8
};

// clang-format off
const ExpectedItem kExpectedItems[] = {
    {"input-lost", Severity::Error, "Mikrofonverbindung verloren",
     "Das ausgewählte Mikrofon ist nicht mehr verfügbar. Sobald es wieder angeschlossen ist, verbindet sich Velmora Pro automatisch neu."},
    {"input-closed", Severity::Error, "Kein Mikrofon aktiv",
     R"(Wähle unter "Mikrofon & Geräte" ein Aufnahmegerät aus.)"},
    {"format", Severity::Error, "Inkompatibles Audioformat",
     "Das Gerät lässt sich mit der gewählten Abtastrate nicht öffnen. Stelle in den Windows-Soundeinstellungen (Eigenschaften > Erweitert) 48000 Hz ein oder wähle eine andere Abtastrate."},
    {"cable-missing", Severity::Warning, "Virtuelles Mikrofon nicht installiert",
     R"(Ohne virtuelles Audiogerät können Discord, OBS & Co. die bearbeitete Stimme nicht empfangen. Installiere VB-CABLE (Seite "Virtuelles Mikrofon").)"},
    {"cable-idle", Severity::Warning, "Virtuelles Mikrofon nicht verbunden",
     R"(VB-CABLE ist installiert, aber die Ausgabe ist nicht aktiv. Klicke auf "Automatisch verbinden".)"},
    {"loop", Severity::Error, "Rückkopplungsgefahr",
     "Monitoring und virtuelles Mikrofon nutzen dasselbe Ausgabegerät. Wähle für das Monitoring deine Kopfhörer."},
    {"feedback", Severity::Warning, "Monitoring über Lautsprecher",
     "Das Mithören über Lautsprecher kann vom Mikrofon wieder aufgenommen werden (Rückkopplung/Echo). Benutze Kopfhörer."},
    {"clip", Severity::Error, "Eingang übersteuert",
     "Das Signal erreicht bereits am Gerät 0 dBFS. Senke die Verstärkung am Mikrofon oder Audio-Interface – verzerrte Aufnahmen lassen sich nachträglich nicht reparieren."},
    {"digital-silence", Severity::Warning, "Kein Signal vom Mikrofon",
     R"(Das Gerät liefert nur Stille. Prüfe Stummschalter am Mikrofon/Headset und die Windows-Datenschutz-einstellung "Apps den Zugriff auf das Mikrofon erlauben" (inkl. Desktop-Apps).)"},
    {"too-quiet", Severity::Warning, "Mikrofon zu leise",
     "Deine Stimme kommt sehr leise an. Erhöhe die Hardware-Verstärkung oder sprich näher am Mikrofon. Alternativ die Auto-Kalibrierung durchführen."},
    {"noisy", Severity::Warning, "Hintergrundgeräusche zu laut",
     "Der Rauschboden ist hoch. Aktiviere eine stärkere Rauschunterdrückung oder reduziere Störquellen (Lüfter, Fenster)."},
    {"recalibrate", Severity::Info, "Neue Kalibrierung empfohlen",
     "Die Umgebung ist deutlich lauter als bei der letzten Kalibrierung. Eine erneute Kalibrierung passt die Einstellungen an."},
    {"underrun", Severity::Warning, "Audioaussetzer",
     "Es gab Pufferunterläufe. Erhöhe in den Einstellungen die Puffergröße oder schließe CPU-intensive Programme."},
    {"cpu", Severity::Warning, "Hohe Audio-Auslastung",
     "Die Audioverarbeitung nutzt einen Großteil ihres Zeitbudgets. Größere Puffer oder eine niedrigere Rauschunterdrückungsstufe entlasten das System."},
};
// clang-format on

TEST(HealthDiagnostics, EveryItemHasItsSeverityTitleAndText) {
    // Collects each distinct item produced by any situation, keyed by id; insert_or_assign keeps
    // the last one seen, and that copy is the one checked.
    std::map<std::string, HealthItem> seen;
    for (const Situation& s : kSituations) {
        HealthInputs in = allFine();
        s.change(in);
        for (const HealthItem& item : buildHealthItems(in))
            seen.insert_or_assign(item.id.toStdString(), item);
    }
    // The count check fails if the situations produce an id that the 14-entry table lacks, or
    // leave one of its ids unproduced.
    ASSERT_EQ(seen.size(), std::size(kExpectedItems));
    for (const ExpectedItem& e : kExpectedItems) {
        // ASSERT_TRUE ends the test before seen.at could throw on a missing id.
        SCOPED_TRACE(e.id);
        ASSERT_TRUE(seen.contains(e.id));
        const HealthItem& item = seen.at(e.id);
        EXPECT_EQ(item.severity, e.severity);
        EXPECT_EQ(item.title, juce::String::fromUTF8(e.title));
        EXPECT_EQ(item.text, juce::String::fromUTF8(e.text));
    }
}

// change edits a default EngineStatus and HealthContext; expected is a predicate that checks only
// the derived fields under test.
struct InputsCase {
    const char* name;
    std::function<void(EngineStatus&, HealthContext&)> change;
    std::function<bool(const HealthInputs&)> expected;
};

const InputsCase kInputsCases[] = {
    {"cable routed and open",
     [](EngineStatus& st, HealthContext& cx) {
         // cableActive needs both an open cable and routing; the next two cases show either one
         // alone gives false.
         st.cableOpen = true;
         cx.cableRouting = true;
     },
     [](const HealthInputs& in) { return in.cableActive; }},
    {"cable open but not routed", [](EngineStatus& st, HealthContext&) { st.cableOpen = true; },
     [](const HealthInputs& in) { return !in.cableActive; }},
    {"cable routed but not open", [](EngineStatus&, HealthContext& cx) { cx.cableRouting = true; },
     [](const HealthInputs& in) { return !in.cableActive; }},
    {"input closed with an open error", [](EngineStatus& st, HealthContext&) { st.inputError = "Fehler"; },
     [](const HealthInputs& in) { return in.formatProblem; }},
    {"input open despite an old error",
     [](EngineStatus& st, HealthContext&) {
         // formatProblem is derived only while the input is closed; an error string left over from
         // before is ignored once the input is open.
         st.inputOpen = true;
         st.inputError = "Fehler";
     },
     [](const HealthInputs& in) { return !in.formatProblem; }},
    {"monitor is the cable",
     [](EngineStatus&, HealthContext& cx) {
         // Identical monitor and cable device names make monitorIsCable true and keep
         // monitorIsLoudspeaker false.
         cx.monitorDevice = "CABLE Input (VB-Audio Virtual Cable)";
         cx.cableDevice = "CABLE Input (VB-Audio Virtual Cable)";
     },
     [](const HealthInputs& in) { return in.monitorIsCable && !in.monitorIsLoudspeaker; }},
    {"neither monitor nor cable chosen", [](EngineStatus&, HealthContext&) {},
     [](const HealthInputs& in) { return !in.monitorIsCable; }},
    {"monitor on loudspeakers",
     [](EngineStatus&, HealthContext& cx) {
         // This monitor name differs from the cable device and reads as a loudspeaker.
         cx.monitorDevice = "Lautsprecher (Realtek)";
         cx.cableDevice = "CABLE Input (VB-Audio Virtual Cable)";
     },
     [](const HealthInputs& in) { return in.monitorIsLoudspeaker && !in.monitorIsCable; }},
};

// The noise floor and the empty hold reading are fixed; only the flags each case changes are
// checked.
TEST(HealthDiagnostics, InputsAreDerivedFromStatusAndSettings) {
    for (const InputsCase& c : kInputsCases) {
        EngineStatus status;
        HealthContext context;
        c.change(status, context);
        EXPECT_TRUE(c.expected(makeHealthInputs(status, context, -60.0f, {}))) << c.name;
    }
}

// Values that need no derivation must pass through unchanged.
TEST(HealthDiagnostics, InputsCarryTheOtherValuesOver) {
    EngineStatus status;
    status.inputOpen = true;
    status.inputLost = true;
    status.cableInstalled = true;
    status.cpuLoad = 0.4f;
    status.digitalSilence = true;
    HealthContext context;
    context.monitoring = true;
    context.calibNoiseFloorDb = -66.0f;
    // The reading supplies the voice level of -31 dB and sets all three recent flags.
    const HealthHoldState::Reading holds{-31.0f, true, true, true};

    // The -52 dB argument becomes noiseFloorDb; the voice level comes from the hold reading, not
    // from the status.
    const HealthInputs in = makeHealthInputs(status, context, -52.0f, holds);
    EXPECT_TRUE(in.inputOpen && in.inputLost && in.cableInstalled && in.monitoring && in.digitalSilence);
    EXPECT_TRUE(in.voiceRecently && in.clipRecently && in.underrunRecently);
    // Copied without arithmetic, so an exact float comparison is valid.
    EXPECT_EQ(in.cpuLoad, 0.4f);
    EXPECT_EQ(in.voiceLevelDb, -31.0f);
    EXPECT_EQ(in.noiseFloorDb, -52.0f);
    EXPECT_EQ(in.calibNoiseFloorDb, -66.0f);

    // With default status, context and reading, every flag is false.
    const HealthInputs none = makeHealthInputs({}, {}, -52.0f, {});
    EXPECT_FALSE(none.inputOpen || none.inputLost || none.cableInstalled || none.monitoring ||
                 none.digitalSilence || none.voiceRecently || none.clipRecently || none.underrunRecently);
}

// --- Hold state ----------------------------------------------------------

using Sample = HealthHoldState::Sample;
using Reading = HealthHoldState::Reading;

// apply fills a Sample from the running event count and whether an event falls on this refresh;
// recent picks the matching flag of the reading.
struct HoldCase {
    const char* name;
    int length;
    std::function<void(Sample&, int eventsSoFar, bool eventNow)> apply;
    std::function<bool(const Reading&)> recent;
};

// Voice uses the per-refresh flag, while clip and underrun use cumulative counters; underruns rise
// by 3 per event, so any rise counts, not only a step of one.
const HoldCase kHoldCases[] = {
    {"voice", HealthHoldState::kVoiceHoldRefreshes, [](Sample& s, int, bool now) { s.voiceActive = now; },
     [](const Reading& r) { return r.voiceRecently; }},
    {"clip", HealthHoldState::kClipHoldRefreshes,
     [](Sample& s, int events, bool) { s.inputClipCount = events; },
     [](const Reading& r) { return r.clipRecently; }},
    {"underrun", HealthHoldState::kUnderrunHoldRefreshes,
     [](Sample& s, int events, bool) { s.underruns = 3 * events; },
     [](const Reading& r) { return r.underrunRecently; }},
};

// Runs 400 refreshes with events at the given refreshes; returns which ones read as recent.
std::vector<bool> recentRefreshes(const HoldCase& c, const std::vector<int>& eventRefreshes) {
    // A fresh hold per run; events only grows on event refreshes, so the counters change exactly
    // there.
    HealthHoldState hold;
    std::vector<bool> recent;
    int events = 0;
    for (int refresh = 0; refresh < 400; ++refresh) {
        const bool now =
            std::find(eventRefreshes.begin(), eventRefreshes.end(), refresh) != eventRefreshes.end();
        events += now ? 1 : 0;
        Sample sample;
        c.apply(sample, events, now);
        // advance runs once per refresh and its reading is recorded, in order.
        recent.push_back(c.recent(hold.advance(sample)));
    }
    return recent;
}

// An event at refresh 1 reads as recent for exactly its hold length, counting its own refresh: for
// voice, refreshes 1 through 10.
TEST(HealthHoldState, AnEventStaysRecentForItsHoldLength) {
    // Pins the hold lengths, so the checks below cannot pass with changed constants.
    EXPECT_EQ(HealthHoldState::kVoiceHoldRefreshes, 10);
    EXPECT_EQ(HealthHoldState::kClipHoldRefreshes, 90);
    EXPECT_EQ(HealthHoldState::kUnderrunHoldRefreshes, 150);
    for (const HoldCase& c : kHoldCases) {
        const std::vector<bool> recent = recentRefreshes(c, {1});
        for (int refresh = 0; refresh < 400; ++refresh)
            ASSERT_EQ(recent[refresh], refresh >= 1 && refresh <= c.length)
                << c.name << " refresh " << refresh;
    }
}

TEST(HealthHoldState, ANewEventRestartsTheHold) {
    for (const HoldCase& c : kHoldCases) {
        // The second event falls mid-hold, for voice at refresh 6; the hold then ends a full
        // length later, through refresh 15, not at 10.
        const int second = 1 + c.length / 2;
        const std::vector<bool> recent = recentRefreshes(c, {1, second});
        for (int refresh = 0; refresh < 400; ++refresh)
            ASSERT_EQ(recent[refresh], refresh >= 1 && refresh < second + c.length)
                << c.name << " refresh " << refresh;
    }
}

TEST(HealthHoldState, CountsFromBeforeTheFirstRefreshAreNotReported) {
    HealthHoldState hold;
    // The counters already read 5 and 7 at the first advance; that only sets the baseline and must
    // not report an event.
    Sample sample{0.0f, false, 5, 7};
    const Reading first = hold.advance(sample);
    EXPECT_FALSE(first.clipRecently || first.underrunRecently);

    sample.inputClipCount = 0;  // a counter that starts over is a change too
    // Any change from the stored value counts, whether the counter rises or starts over.
    sample.underruns = 8;
    const Reading second = hold.advance(sample);
    EXPECT_TRUE(second.clipRecently && second.underrunRecently);
}

// The held level starts at 0 dB and, with no peak, falls 0.3 dB per refresh: -3.0 dB after ten
// refreshes.
TEST(HealthHoldState, PeakHoldFallsSlowlyAndJumpsUp) {
    HealthHoldState hold;
    for (int refresh = 1; refresh <= 10; ++refresh)
        EXPECT_NEAR(hold.advance({}).voiceLevelDb, -0.3f * static_cast<float>(refresh), 1e-4f);

    // A peak of 0.0001, which is -80 dB, is below the held level, so the hold keeps falling, to
    // -3.3 dB.
    EXPECT_NEAR(hold.advance({0.0001f}).voiceLevelDb, -3.3f, 1e-4f);  // -80 dB is below the falling hold
    // 400 more refreshes would fall 120 dB further, so the level stops at the -120 dB floor.
    for (int refresh = 0; refresh < 400; ++refresh) hold.advance({});
    EXPECT_EQ(hold.advance({}).voiceLevelDb, -120.0f);
    // A peak of 0.5, which is 20·log10(0.5) ≈ -6.02 dB, is above the held level, so the hold jumps
    // straight to it.
    EXPECT_NEAR(hold.advance({0.5f}).voiceLevelDb, -6.0206f, 1e-3f);
}

TEST(HealthHoldState, PeaksBecomeDecibelsWithSilenceAtMinus120) {
    // Peaks map to 20·log10(peak) clamped at -120 dB: 1e-7 would give -140 dB; zero, negative and
    // NaN peaks also read -120 dB.
    const struct {
        float peak;
        float db;
    } cases[] = {{1.0f, 0.0f},
                 {0.1f, -20.0f},
                 {0.001f, -60.0f},
                 {1e-7f, -120.0f},
                 {0.0f, -120.0f},
                 {-0.5f, -120.0f},
                 {std::numeric_limits<float>::quiet_NaN(), -120.0f}};
    for (const auto& c : cases) {
        HealthHoldState hold;
        // 500 refreshes of 0.3 dB lower the hold by 150 dB, leaving it at the floor, so the
        // reading shows only the new peak's conversion.
        for (int refresh = 0; refresh < 500; ++refresh) hold.advance({});  // let the hold fall to the floor
        EXPECT_NEAR(hold.advance({c.peak}).voiceLevelDb, c.db, 1e-3f) << c.peak;
    }
}

}  // namespace
}  // namespace vmp
