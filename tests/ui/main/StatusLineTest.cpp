/*
 * Checks makeStatusLine, which turns an engine status, the mute and routing flags and a preset
 * name into one line of text with a tone. A table of cases covers a muted input, routing into the
 * cable, routing switched off, a closed cable, and a lost or absent input, all in German as the
 * default language. A second test switches to English to show that only the fixed phrases are
 * translated while the device name is passed through unchanged. openInput builds every open-input
 * status with the same latency.
 */
#include "ui/main/StatusLine.h"

#include <gtest/gtest.h>

#include "i18n/Translation.h"

namespace vmp::ui {
namespace {

// An open input on the given device with a latency of 41.6 ms, which the line shows rounded as 42
// ms.
EngineStatus openInput(const juce::String& name, bool cableOpen) {
    EngineStatus status;
    status.inputOpen = true;
    status.inputName = name;
    status.cableOpen = cableOpen;
    status.latencyToCableMs = 41.6f;
    return status;
}

TEST(StatusLine, TellsWhereTheVoiceGoes) {
    EngineStatus lost;
    lost.inputLost = true;
    struct Case {
        const char* what;
        EngineStatus status;
        bool muted, routed;
        const char* text;
        StatusLine::Tone tone;
    };
    // Every row uses the preset name "Podcast". Device names lose their bracketed part, so
    // "Headset (USB Audio)" shows as "Headset" and "(hw:1,0)" leaves nothing before the first
    // arrow. Muting outranks routing, and routing off and a closed cable give the same warning.
    const Case cases[] = {
        {"muted", openInput("Headset (USB Audio)", true), true, true, "Mikrofon stumm geschaltet",
         StatusLine::Tone::Warn},
        {"into the cable", openInput("Headset (USB Audio)", true), false, true,
         "Headset  →  Podcast  →  virtuelles Mikrofon (42 ms)", StatusLine::Tone::Good},
        {"routing off", openInput("Headset", true), false, false,
         "Headset  →  Podcast  ·  virtuelles Mikrofon nicht verbunden", StatusLine::Tone::Warn},
        {"cable closed", openInput("Headset", false), false, true,
         "Headset  →  Podcast  ·  virtuelles Mikrofon nicht verbunden", StatusLine::Tone::Warn},
        {"name in brackets only", openInput("(hw:1,0)", true), false, true,
         "  →  Podcast  →  virtuelles Mikrofon (42 ms)", StatusLine::Tone::Good},
        {"lost", lost, false, true, "Mikrofon getrennt – warte auf Wiederverbindung", StatusLine::Tone::Bad},
        {"none", EngineStatus{}, false, true, "Kein Mikrofon aktiv", StatusLine::Tone::Bad},
    };
    for (const auto& c : cases) {
        const auto line = makeStatusLine(c.status, c.muted, c.routed, "Podcast");
        EXPECT_EQ(line.displayText(), juce::String::fromUTF8(c.text)) << c.what;
        EXPECT_EQ(line.tone, c.tone) << c.what;
    }
}

TEST(StatusLine, TranslatesTheMessageButNotTheDeviceName) {
    // The language is process-wide, so German is set back at the end for the tests that follow.
    setLanguage("en");
    const auto line = makeStatusLine(openInput("Mikrofon (USB)", true), false, true, "Mein Klang");
    EXPECT_EQ(line.displayText(),
              juce::String::fromUTF8("Mikrofon  →  Mein Klang  →  virtual microphone (42 ms)"));
    setLanguage("de");
}

}  // namespace
}  // namespace vmp::ui
