/*
 * Builds the header's status line from the engine status and renders it as text. makeStatusLine
 * picks one of five cases in priority order, mute before routing before a lost device; displayText
 * joins device, preset and message only for routed lines.
 */
#include "ui/main/StatusLine.h"

#include "i18n/Translation.h"

namespace vmp::ui {
namespace {

// "Headset (USB Audio)" reads as "Headset" in the narrow header.
juce::String shortDeviceName(const juce::String& name) {
    return name.upToFirstOccurrenceOf("(", false, false).trim();
}

}  // namespace

juce::String StatusLine::displayText() const {
    // Only the preset and message are translated; the device name is shown as reported.
    if (!route) return vmp::translate(message);
    return device + juce::String::fromUTF8("  →  ") + translateName(preset) + vmp::translate(message);
}

StatusLine makeStatusLine(const EngineStatus& status, bool muted, bool cableRouted,
                          const juce::String& presetName) {
    using Tone = StatusLine::Tone;
    // Mute is checked first, so an open, muted microphone warns even when the cable is routed.
    if (status.inputOpen && muted) return {false, {}, {}, "Mikrofon stumm geschaltet", Tone::Warn};
    if (status.inputOpen) {
        const auto device = shortDeviceName(status.inputName);
        // Both the cable output being switched on and the cable being open are needed; latency is
        // rounded to whole milliseconds, e.g. 12.6 shows as 13 ms.
        if (cableRouted && status.cableOpen)
            return {true, device, presetName,
                    juce::String::fromUTF8("  →  virtuelles Mikrofon (") +
                        juce::String(juce::roundToInt(status.latencyToCableMs)) + " ms)",
                    Tone::Good};
        return {true, device, presetName, juce::String::fromUTF8("  ·  virtuelles Mikrofon nicht verbunden"),
                Tone::Warn};
    }
    if (status.inputLost)
        return {false,
                {},
                {},
                juce::String::fromUTF8("Mikrofon getrennt – warte auf Wiederverbindung"),
                Tone::Bad};
    return {false, {}, {}, "Kein Mikrofon aktiv", Tone::Bad};
}

}  // namespace vmp::ui
