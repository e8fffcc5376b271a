/*
 * Builds the virtual-microphone page from three sections. The first shows the cable's state in
 * four tiles, lets the user pick the cable, switch sending on or off, and set or restore the
 * system's default microphone; the other two explain setup and use in other programs. The
 * constructor wires each control to AppState or to the platform endpoints object, and
 * devicesChanged refills the cable list and resyncs the switch from the settings. refresh, called
 * each frame, updates the tiles from the engine's status but queries the default microphone only
 * every fifteenth call. contentHeightFor places the sections at fixed heights, then lays out each
 * body.
 */
#include "ui/pages/VirtualMicPage.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "engine/AudioEngine.h"
#include "platform/DesktopShell.h"
#include "platform/DeviceNames.h"
#include "ui/controls/HintLabel.h"
#include "ui/look/Palette.h"

namespace vmp::ui {
namespace {

// Fixed height returned by contentHeightFor whatever the width; the last section ends at y 632 +
// 300 = 932, so this leaves room below it.
constexpr int kPageHeight = 950;
constexpr int kPageMargin = 20;
// Larger than any section: the body takes the whole content area.
constexpr int kFillContent = 100000;
// Period of the default-microphone query in refresh calls: with refreshCount_ at 0, 15, 30, … the
// modulo is zero and the query runs; changeDefaultMic sets the count back to 0 to force one at
// once.
constexpr int kDefaultMicEvery = 15;
// Latency tile threshold: 24.5 ms shows in the good colour, exactly 30.0 ms or more in the warning
// colour.
constexpr float kGoodLatencyMs = 30.0f;

#if !JUCE_LINUX
// Where the cable's Windows driver comes from.
constexpr const char* kCableDownloadUrl = "https://vb-audio.com/Cable/";
#endif

// The wordings that differ with the cable: Windows uses VB-CABLE, Linux the
// audio server's own cable, which the program creates itself.
struct CableTexts {
    // Every field is a UTF-8 literal that is later passed through text(); the two vectors are
    // joined into one hint each by lines(), one entry per line.
    const char* installedTitle;
    const char* notInstalled;
    const char* setDefault;
    const char* defaultPrefix;
    const char* cableSetup;
    const char* soundSettings;
    std::vector<const char*> setupLines;
    std::vector<const char*> programLines;
};

#if JUCE_LINUX
// Linux wording: the program creates the cable in the audio server itself, so the steps mention no
// install or restart. The function-local static is built once on first use and lives until exit,
// so the raw pointers stay valid for every caller.
const CableTexts& cableTexts() {
    static const CableTexts texts{
        .installedTitle = "Virtuelles Kabel eingerichtet",
        .notInstalled = "Nein – bitte einrichten",
        .setDefault = "Als Standardmikrofon des Systems setzen",
        .defaultPrefix = "Systemstandard: ",
        .cableSetup = "Virtuelles Kabel einrichten",
        .soundSettings = "Audioeinstellungen öffnen",
        .setupLines =
            {
                "1.  Auf \"Virtuelles Kabel einrichten\" klicken. Velmora Pro legt im Audioserver "
                "(PulseAudio/PipeWire) das Ausgabegerät \"Velmora Pro Virtual Cable\" und das Mikrofon "
                "\"Velmora Pro Microphone\" an – ohne Administratorrechte und ohne Neustart.",
                "2.  Hier auf \"Automatisch verbinden\" klicken. Velmora Pro sendet die bearbeitete Stimme "
                "dann an \"Velmora Pro Virtual Cable\".",
                "3.  Optional prüfen: In den Audioeinstellungen (z. B. pavucontrol) zeigt \"Velmora Pro "
                "Microphone\" einen Pegel, während du sprichst.",
                "4.  Velmora Pro kann im Tray weiterlaufen – das Hauptfenster muss dafür nicht geöffnet "
                "sein.",
            },
        .programLines =
            {
                "Discord:  Einstellungen > Sprache & Video > Eingabegerät \"Velmora Pro Microphone\". "
                "Discords eigene Rauschunterdrückung (Krisp), Echounterdrückung und automatische "
                "Verstärkungsregelung ausschalten – sonst wird die Stimme doppelt bearbeitet und klingt "
                "dumpf oder pumpt.",
                "OBS Studio:  Quelle \"Audioeingabeaufnahme (PulseAudio)\" > Gerät \"Velmora Pro "
                "Microphone\". Keine zusätzlichen Rauschfilter nötig.",
                "TeamSpeak, Zoom, Teams, Steam:  Mikrofon in den Audioeinstellungen auf \"Velmora Pro "
                "Microphone\" stellen; bei Teams die Rauschunterdrückung auf \"Niedrig\" oder \"Aus\".",
                "Spiele ohne Geräteauswahl:  \"Velmora Pro Microphone\" als Standard-Aufnahmegerät des "
                "Systems festlegen (Button \"Als Standardmikrofon des Systems setzen\"). Rückgängig machen: "
                "\"Vorheriges Mikrofon wiederherstellen\" – Velmora Pro ändert deine Standardgeräte nie "
                "automatisch.",
                "Browser:  In den Website-Berechtigungen \"Velmora Pro Microphone\" als Mikrofon wählen.",
            },
    };
    return texts;
}
#else
// Non-Linux wording with the same fields as the Linux set, so the constructor and showTiles read
// the same members on either platform.
const CableTexts& cableTexts() {
    static const CableTexts texts{
        .installedTitle = "VB-CABLE installiert",
        .notInstalled = "Nein – bitte installieren",
        .setDefault = "Als Windows-Standardmikrofon setzen",
        .defaultPrefix = "Windows-Standard: ",
        .cableSetup = "VB-CABLE herunterladen",
        .soundSettings = "Windows-Soundeinstellungen öffnen",
        .setupLines =
            {
                "1.  VB-CABLE installieren (kostenlos, von VB-Audio): Button \"VB-CABLE herunterladen\", "
                "ZIP entpacken, \"VBCABLE_Setup_x64.exe\" per Rechtsklick als Administrator ausführen, "
                "danach den PC neu starten. Das ist der einzige Schritt mit Administratorrechten.",
                "2.  Hier auf \"Automatisch verbinden\" klicken. Velmora Pro sendet die bearbeitete Stimme "
                "dann an \"CABLE Input\".",
                "3.  Optional umbenennen: Windows-Soundeinstellungen öffnen > Reiter \"Aufnahme\" > \"CABLE "
                "Output\" > Eigenschaften > Name auf \"Velmora Pro Microphone\" ändern. Danach heißt das "
                "Mikrofon in allen Programmen so.",
                "4.  Velmora Pro kann im Tray weiterlaufen – das Hauptfenster muss dafür nicht geöffnet "
                "sein.",
            },
        .programLines =
            {
                "Discord:  Einstellungen > Sprache & Video > Eingabegerät \"CABLE Output\" (bzw. \"Velmora "
                "Pro Microphone\"). Discords eigene Rauschunterdrückung (Krisp), Echounterdrückung und "
                "automatische Verstärkungsregelung ausschalten – sonst wird die Stimme doppelt bearbeitet "
                "und klingt dumpf oder pumpt.",
                "OBS Studio:  Quelle \"Audioeingabeaufnahme\" > Gerät \"CABLE Output\". Keine zusätzlichen "
                "Rauschfilter nötig.",
                "TeamSpeak, Zoom, Teams, Steam:  Mikrofon in den Audioeinstellungen auf \"CABLE Output\" "
                "stellen; bei Teams die Rauschunterdrückung auf \"Niedrig\" oder \"Aus\".",
                "Spiele ohne Geräteauswahl (z. B. manche FiveM-/Minecraft-Setups):  In Windows \"CABLE "
                "Output\" als Standard-Aufnahmegerät festlegen. Rückgängig machen: dein echtes Mikrofon "
                "wieder als Standard wählen – Velmora Pro ändert deine Windows-Standardgeräte nie "
                "automatisch.",
                "Browser:  In den Website-Berechtigungen \"CABLE Output\" als Mikrofon wählen.",
            },
    };
    return texts;
}
#endif

// The literals hold non-ASCII characters such as umlauts and dashes, and juce::String's const
// char* constructor expects ASCII, so each one is decoded as UTF-8 here.
juce::String text(const char* utf8) {
    return juce::String::fromUTF8(utf8);
}

// Joins the entries with newlines so a single hint label shows them as separate paragraphs; an
// empty vector gives an empty string.
juce::String lines(const std::vector<const char*>& texts) {
    juce::StringArray joined;
    for (const char* line : texts) joined.add(text(line));
    return joined.joinIntoString("\n");
}

// The width a control gets in a row: what it wants, but no more than is left.
int capped(int wanted, int x, int rowWidth) {
    // Example: wanted 440 at x 0 in a 300-wide row gives 300; at x 350 the room left is −50,
    // clamped to 0 so setBounds never gets a negative width.
    return std::max(std::min(wanted, rowWidth - x), 0);
}

}  // namespace

// The platform-dependent titles and hints are set here from cableTexts(); the remaining controls
// take their texts from the header's default member initialisers.
VirtualMicPage::VirtualMicPage(AppState& state)
    : Page(state),
      setupSection_("Einrichtung", "So gelangt deine bearbeitete Stimme in andere Programme."),
      programsSection_(juce::String::fromUTF8("In Discord, OBS & Co. auswählen")),
      installed_(text(cableTexts().installedTitle)),
      latency_(text("Latenz Mikrofon → Programme")),
      setDefault_(text(cableTexts().setDefault)),
      setupHint_(makeHintLabel(lines(cableTexts().setupLines))),
      cableSetup_(text(cableTexts().cableSetup)),
      soundSettings_(text(cableTexts().soundSettings)),
      programsHint_(makeHintLabel(lines(cableTexts().programLines))) {
    // Default handler for operation messages; it can be replaced after construction, and the
    // handlers below call it only for non-empty messages.
    onWarning = [](const juce::String& title, const juce::String& message) {
        juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::WarningIcon, title, message);
    };
    // The sections live in the page's content component; each body is handed to its section with
    // kFillContent so it takes the section's whole area.
    for (auto* section : {&statusSection_, &setupSection_, &programsSection_})
        content().addAndMakeVisible(*section);
    statusSection_.setHeaderComponent(statusBody_, kFillContent);
    setupSection_.setHeaderComponent(setupBody_, kFillContent);
    programsSection_.setHeaderComponent(programsBody_, kFillContent);
    // The programs body holds only the hint label, which contentHeightFor sizes to the whole body.
    programsBody_.addAndMakeVisible(*programsHint_);
    buildStatusSection();
    buildSetupSection();
    // Runs last so the cable box and switch reflect the stored settings; both setters skip
    // notifications, so the onChange and onClick handlers set above don't write the same values
    // back.
    devicesChanged();
}

void VirtualMicPage::buildStatusSection() {
    for (juce::Component* child :
         std::initializer_list<juce::Component*>{&installed_, &output_, &format_, &latency_, &sending_,
                                                 &cable_, &setDefault_, &restore_, &defaultMic_})
        statusBody_.addAndMakeVisible(child);
    // With clicking toggling the state, the toggle flips before onClick runs, so the handler reads
    // and stores the new state as the cable routing.
    sending_.setClickingTogglesState(true);
    sending_.onClick = [this] { state().setCableRouting(sending_.getToggleState()); };
    cable_.setTextWhenNothingSelected("Kein virtuelles Kabel gefunden");
    cable_.onChange = [this] {
        // Empty text, as after the list is cleared, is ignored so no empty device name is stored.
        if (const auto name = cable_.getText(); name.isNotEmpty()) state().setCableDevice(name);
    };
    setDefault_.setColour(juce::TextButton::buttonColourId,
                          palette().accent2.withAlpha(static_cast<juce::uint8>(0xB2)));
    // Both buttons pass the operation's result text to changeDefaultMic, which shows a non-empty
    // result as a warning and refreshes the label either way.
    setDefault_.onClick = [this] { changeDefaultMic(state().setCableAsDefaultMic()); };
    restore_.onClick = [this] { changeDefaultMic(state().restoreDefaultMic()); };
    defaultMic_.setFont(uiFont(13.0f));
    defaultMic_.setColour(juce::Label::textColourId, palette().textDim);
}

void VirtualMicPage::buildSetupSection() {
    setupBody_.addAndMakeVisible(*setupHint_);
    for (juce::Component* child :
         std::initializer_list<juce::Component*>{&connect_, &cableSetup_, &soundSettings_})
        setupBody_.addAndMakeVisible(child);
    connect_.setColour(juce::TextButton::buttonColourId, palette().accent);
    connect_.onClick = [this] { connectAutomatically(); };
    soundSettings_.onClick = [this] {
        if (const auto message = openSoundSettings(); message.isNotEmpty())
            onWarning("Virtuelles Mikrofon", message);
    };
#if JUCE_LINUX
    // The server makes the cable at once; there is nothing to install.
    cableSetup_.onClick = [this] {
        // A non-empty message is shown as a warning; devicesChanged runs in any case so a newly
        // made cable shows up in the box.
        if (const auto message = endpoints_->findOrCreateVirtualCable(); message.isNotEmpty())
            onWarning("Virtuelles Mikrofon", message);
        devicesChanged();
    };
#else
    // Only opens the driver's download page; the cable list is not refilled here.
    cableSetup_.onClick = [] { openWebPage(kCableDownloadUrl); };
    // The privacy button is made visible only on this branch, and layoutSetup skips hidden
    // buttons, so on Linux it takes no room in the row.
    setupBody_.addAndMakeVisible(privacy_);
    privacy_.onClick = [this] {
        if (const auto message = endpoints_->openMicrophonePrivacySettings(); message.isNotEmpty())
            onWarning("Virtuelles Mikrofon", message);
    };
#endif
}

void VirtualMicPage::refillCableList() {
    // Cleared without notification so emptying the box doesn't trigger cable_.onChange; ids start
    // at 1 because a ComboBox reserves 0 for no selection.
    cable_.clear(juce::dontSendNotification);
    int id = 1;
    for (const auto& name : state().engine().listOutputDevices())
        if (isCableName(name)) cable_.addItem(name, id++);
}

void VirtualMicPage::devicesChanged() {
    refillCableList();
    // Puts the stored cable back into the box after the refill emptied it; the routing switch
    // defaults to on when the setting is absent.
    cable_.setText(state().cableDevice(), juce::dontSendNotification);
    sending_.setToggleState(state().settings().getBoolValue("cableRouting", true),
                            juce::dontSendNotification);
}

void VirtualMicPage::changeDefaultMic(juce::String result) {
    // Resetting the count to 0 makes the refresh() below query the default microphone at once, so
    // the label and restore button show the change without waiting up to 15 frames.
    if (result.isNotEmpty()) onWarning("Standardmikrofon", result);
    refreshCount_ = 0;
    refresh();
}

void VirtualMicPage::connectAutomatically() {
    // Warns with any message, then re-reads devices and settings through devicesChanged so the box
    // and switch show the state after the attempt.
    if (const auto message = state().autoConnectCable(); message.isNotEmpty())
        onWarning("Virtuelles Mikrofon", message);
    devicesChanged();
}

void VirtualMicPage::refresh() {
    showTiles(state().engine().getStatus());
    // Post-increment: the check uses the old count, so the first call (count 0) queries, then the
    // calls at 15, 30 and so on.
    if (refreshCount_++ % kDefaultMicEvery == 0) showDefaultMic();
}

void VirtualMicPage::showTiles(const EngineStatus& status) {
    const auto& colours = palette();
    installed_.setTileValue(status.cableInstalled ? "Ja" : text(cableTexts().notInstalled),
                            status.cableInstalled ? colours.good : colours.bad);
    // Output counts as active only when routing is on and the cable is open; open but not routing
    // shows paused, a closed cable shows not connected, both in the warning colour.
    const bool sending = state().engine().isCableRouting() && status.cableOpen;
    if (sending)
        output_.setTileValue("Aktiv", colours.good);
    else
        output_.setTileValue(status.cableOpen ? "Pausiert" : "Nicht verbunden", colours.warn);
    // Example: a rate of 47999.6 is rounded to 48000 and shown with the fixed stereo suffix; a
    // closed cable shows a dash instead.
    if (status.cableOpen)
        format_.setTileValue(
            juce::String(juce::roundToInt(status.cableSampleRate)) + text(" Hz · Stereo (Mono-Stimme)"),
            colours.good);
    else
        format_.setTileValue(text("–"), colours.textMuted);
    // Latency is shown only while sending, with one decimal: 12.34 gives "12.3 ms" in the good
    // colour because it is under kGoodLatencyMs.
    if (sending)
        latency_.setTileValue(juce::String(status.latencyToCableMs, 1) + " ms",
                              status.latencyToCableMs < kGoodLatencyMs ? colours.good : colours.warn);
    else
        latency_.setTileValue(text("–"), colours.textMuted);
}

// Blocks for a short round trip to the system; hence not every frame.
void VirtualMicPage::showDefaultMic() {
    const auto name = endpoints_->getDefaultMicName();
    // An empty name clears the label instead of showing the prefix alone.
    defaultMic_.setText(name.isEmpty() ? juce::String() : text(cableTexts().defaultPrefix) + name,
                        juce::dontSendNotification);
    // Restoring is offered only when a previous default microphone id was saved in the settings.
    restore_.setEnabled(state().settings().getValue("prevDefaultMicId").isNotEmpty());
}

int VirtualMicPage::contentHeightFor(int width) {
    // Example: width 800 gives sections 760 wide at x 20; they are stacked at y 20, 326 and 632
    // with 16-pixel gaps, whatever the width.
    const int sectionWidth = width - 2 * kPageMargin;
    statusSection_.setBounds(kPageMargin, 20, sectionWidth, 290);
    setupSection_.setBounds(kPageMargin, 326, sectionWidth, 290);
    programsSection_.setBounds(kPageMargin, 632, sectionWidth, 300);
    // The sections are placed first because the layout helpers read their bodies' current sizes.
    layoutStatus();
    layoutSetup();
    programsHint_->setBounds(programsBody_.getLocalBounds());
    // The height doesn't depend on width; narrow widths only shrink controls through capped().
    return kPageHeight;
}

void VirtualMicPage::layoutStatus() {
    const int w = statusBody_.getWidth();
    // Four tiles share the width with three 12-pixel gaps: w 760 gives (760 − 36) / 4 = 181, at x
    // 0, 193, 386 and 579, the last ending at 760; a body under 36 wide gives tiles of width 0.
    const int tileWidth = std::max((w - 36) / 4, 0);
    int x = 0;
    for (auto* tile : {&installed_, &output_, &format_, &latency_}) {
        tile->setBounds(x, 0, tileWidth, std::min(72, statusBody_.getHeight()));
        x += tileWidth + 12;
    }
    // The second row at y 86 puts the cable box right after the switch; the third row at y 130
    // holds the two buttons and then the default-microphone label in whatever width is left.
    sending_.setBounds(0, 86, capped(440, 0, w), 30);
    cable_.setBounds(sending_.getRight(), 86, capped(400, sending_.getRight(), w), 30);
    setDefault_.setBounds(0, 130, capped(300, 0, w), 34);
    restore_.setBounds(setDefault_.getRight() + 10, 130, capped(300, setDefault_.getRight() + 10, w), 34);
    const int labelX = restore_.getRight() + 14;
    defaultMic_.setBounds(labelX, 130, std::max(w - labelX, 0), 34);
}

void VirtualMicPage::layoutSetup() {
    const int w = setupBody_.getWidth();
    // The buttons sit in one row along the body's bottom edge, and the hint fills the space above
    // them from y 4.
    const int buttonsY = std::max(setupBody_.getHeight() - 36, 0);
    int x = 0;
    for (auto* button : {&connect_, &cableSetup_, &soundSettings_, &privacy_}) {
        // Only visible buttons advance x, each up to 250 wide plus a 10-pixel gap: in a 600-wide
        // body three buttons get 250, 250 and 80, and a fourth would get 0.
        if (!button->isVisible()) continue;
        button->setBounds(x, buttonsY, capped(250, x, w), 36);
        x += button->getWidth() + 10;
    }
    // Example: a body height of 250 puts the buttons at y 214 and gives the hint 210 pixels.
    setupHint_->setBounds(0, 4, w, std::max(buttonsY - 4, 0));
}

}  // namespace vmp::ui
