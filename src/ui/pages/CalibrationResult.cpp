/*
 * Turns a CalibrationReport and the audition buffers into what the calibration page displays:
 * bulleted note text with a settings summary, before/after comparison rows, tone-curve data, and
 * the name and description for a saved preset. The background row is measured here from the raw
 * and processed audition buffers, while the other rows use the report's stored measurements. Every
 * bar length passes through fraction, so no bar vanishes or runs past full.
 */
#include "ui/pages/CalibrationResult.h"

#include <algorithm>
#include <span>

#include "calibration/Measurements.h"
#include "ui/controls/FrequencyText.h"

namespace vmp::ui {
namespace {

// Shortest bar length, so a very good or very small value still draws a visible bar.
constexpr float kMinFraction = 0.03f;
// A processed background at or below this level relative to the voice is labelled "stumm" instead
// of a number.
constexpr float kSilentDb = -90.0f;
// Lower bound on the processed background difference, so a nearly silent pause still yields a
// finite number.
constexpr float kFloorDb = -100.0f;
// Speech-over-noise values at or above this are shown as "< −60 dB" rather than as a number.
constexpr float kQuietestShownDb = 59.5f;
// The first half second of the processed pause is left out of the after reading.
constexpr double kSettlingSeconds = 0.5;

juce::String reportNumberText(float value) {
    return juce::String::fromUTF8(reportNumber(value).c_str());
}

juce::String dbText(float value) {
    return reportNumberText(value) + " dB";
}

// For example, 0.01 becomes 0.03 and 1.4 becomes 1.0.
float fraction(float value) {
    return std::clamp(value, kMinFraction, 1.0f);
}

juce::String oneDecimal(float value) {
    return juce::String(value, 1);
}

// Levels outside 0…3 are clamped, so a level of 5 reads as "Stark" and −1 as "Aus".
juce::String noiseLevelName(int level) {
    static const char* const names[] = {"Aus", "Leicht", "Ausgeglichen", "Stark"};
    return juce::String::fromUTF8(names[std::clamp(level, 0, 3)]);
}

juce::String settingsLine(const ChainParams& p) {
    const juce::String dot = juce::String::fromUTF8("  ·  ");
    return juce::String::fromUTF8("\nEingestellt:  Eingangspegel ") + oneDecimal(p.input.gainDb) + " dB" +
           dot + "Hochpass " + formatFrequency(p.highPass.freq) + dot +
           juce::String::fromUTF8("Rauschunterdrückung ") + noiseLevelName(p.noise.level) + dot + "Gate " +
           oneDecimal(p.gate.thresholdDb) + " dB" + dot + "De-Esser " + formatFrequency(p.deEsser.freq) +
           dot + "Kompressor " + oneDecimal(p.comp.ratio) + ":1 ab " + oneDecimal(p.comp.thresholdDb) +
           " dB" + dot + "Ausgang " + oneDecimal(p.output.gainDb) + " dB" + dot + "Limiter " +
           oneDecimal(p.limiter.ceilingDb) + " dBFS";
}

// Both bounds are clamped to the buffer, so an out-of-range request yields a shorter or empty span
// instead of reading past the end; from 10 to 20 on 8 samples gives an empty span.
std::span<const float> slice(const std::vector<float>& samples, std::size_t from, std::size_t to) {
    to = std::min(to, samples.size());
    from = std::min(from, to);
    return std::span<const float>(samples).subspan(from, to - from);
}

// Both readings are the pause level minus the voice level in dB, so a quieter background gives a
// more negative number.
ImprovementRow backgroundRow(const std::vector<float>& audition, const std::vector<float>& processed,
                             std::size_t speechStart, double sampleRate) {
    const std::size_t end = audition.size();
    const float before = rmsDb(slice(audition, 0, speechStart)) - rmsDb(slice(audition, speechStart, end));
    // At 48000 Hz this is 24000 samples; a pause shorter than that leaves an empty after slice,
    // because settled is capped at speechStart.
    const auto settled = std::min(static_cast<std::size_t>(kSettlingSeconds * sampleRate), speechStart);
    const float after = std::max(rmsDb(slice(processed, settled, speechStart)) -
                                     rmsDb(slice(processed, speechStart, processed.size())),
                                 kFloorDb);
    // The bar maps −90 dB to 0 and −10 dB to 1: a before of −50 dB gives (−50 + 90) / 80 = 0.5.
    return {"Hintergrund in Sprechpausen", dbText(before), after <= kSilentDb ? "stumm" : dbText(after),
            fraction((before + 90.0f) / 80.0f), fraction((after + 90.0f) / 80.0f)};
}

// Both values are noise relative to speech, so the report's positive ratios are negated for
// display.
ImprovementRow noiseWhileTalkingRow(const CalibrationReport& r) {
    const float quiet = r.speechOverNoiseWhileSpeakingDb;
    const juce::String after =
        quiet >= kQuietestShownDb ? juce::String::fromUTF8("< −60 dB") : dbText(-quiet);
    // Bars map a ratio of 60 dB to 0 and 10 dB to 1: an SNR of 35 dB gives (60 − 35) / 50 = 0.5.
    return {juce::String::fromUTF8("Rauschen, während du sprichst"), dbText(-r.snrDb), after,
            fraction((60.0f - r.snrDb) / 50.0f), fraction((60.0f - quiet) / 50.0f)};
}

// Bars scale linearly against fullScale, so 5 dB on a 10 dB scale fills half the bar.
ImprovementRow beforeAfterRow(const char* label, float before, float after, float fullScale) {
    return {juce::String::fromUTF8(label), dbText(before), dbText(after), fraction(before / fullScale),
            fraction(after / fullScale)};
}

}  // namespace

// Each note ends in a newline and the settings line starts with its own, so a blank line separates
// the notes from the settings.
juce::String calibrationReportText(const CalibrationReport& report) {
    juce::String text;
    for (const auto& note : report.notes)
        text += juce::String::fromUTF8("•  ") + juce::String::fromUTF8(note.c_str()) + "\n";
    if (report.valid) text += settingsLine(report.params);
    return text;
}

std::vector<ImprovementRow> comparisonRows(const CalibrationReport& report,
                                           const std::vector<float>& audition,
                                           const std::vector<float>& processed, std::size_t speechStart,
                                           double sampleRate) {
    std::vector<ImprovementRow> rows{backgroundRow(audition, processed, speechStart, sampleRate),
                                     noiseWhileTalkingRow(report)};
    // The deviation row appears only when it improves by more than 0.3 dB: 4.0 before and 3.8
    // after gives 3.7 > 3.8, which is false, so the row is left out.
    if (report.deviationBeforeDb - 0.3f > report.deviationAfterDb)
        rows.push_back(beforeAfterRow("Abweichung vom Studio-Klang", report.deviationBeforeDb,
                                      report.deviationAfterDb, 10.0f));
    // The same rule for loudness variation, with a 0.5 dB margin and a 20 dB bar scale.
    if (report.variationBeforeDb - 0.5f > report.variationAfterDb)
        rows.push_back(beforeAfterRow("Lautstärke-Schwankung", report.variationBeforeDb,
                                      report.variationAfterDb, 20.0f));
    return rows;
}

ToneData toneDataOf(const CalibrationReport& report) {
    return {report.bandCentres, report.profileBefore, report.targetProfile, report.profileAfter,
            report.bandwidthHz};
}

juce::String calibratedPresetName(const juce::String& inputDevice) {
    // Everything from the first "(" on is dropped and the rest trimmed: "Headset (USB)" gives
    // "Headset". A name with no "(" is kept whole, and one that starts with "(" falls back to
    // "Mikrofon".
    const juce::String device = inputDevice.upToFirstOccurrenceOf("(", false, false).trim();
    return "Kalibriert - " + (device.isEmpty() ? juce::String("Mikrofon") : device);
}

// The month is the short name, the hour is in 12-hour form, and the minutes are padded to two
// digits.
juce::String calibratedPresetDescription(juce::Time when) {
    return "Automatisch kalibriert am " + juce::String(when.getDayOfMonth()) + " " + when.getMonthName(true) +
           " " + juce::String(when.getYear()) + " " + juce::String(when.getHoursInAmPmFormat()) + ":" +
           juce::String(when.getMinutes()).paddedLeft('0', 2) + (when.isAfternoon() ? "pm" : "am");
}

}  // namespace vmp::ui
