/*
 * Builds and runs the devices page: three sections (microphone, monitoring, test recording), each
 * holding a body component that carries its controls. Controls pass changes out through AppState
 * setters or parameter bindings. refresh, called every frame, reads the engine back into the level
 * meter, the device label, the monitor label and the monitoring switch. The test recording runs in
 * steps: startTest starts a five-second capture and sets testRunning_; refresh shows progress
 * until the capture ends and then calls finishTest. finishTest renders the processed take offline,
 * matches loudness and starts playing B. contentHeightFor places the sections at fixed positions
 * and then lays out each body.
 */
#include "ui/pages/DevicesPage.h"

#include <algorithm>
#include <cmath>

#include "calibration/Measurements.h"
#include "chain/Decibels.h"
#include "chain/RenderOffline.h"
#include "chain/SampleRate.h"
#include "engine/AudioEngine.h"
#include "platform/DeviceNames.h"
#include "ui/look/Palette.h"

namespace vmp::ui {
namespace {

// The test section ends at 622 + 170 = 792, which leaves 18 px below it.
constexpr int kPageHeight = 810;
constexpr int kPageMargin = 20;
// Larger than any section: the body takes the whole content area.
constexpr int kFillContent = 100000;
// The capture length passed to startCalibrationCapture.
constexpr double kTestSeconds = 5.0;
// The limit, in both directions, on the loudness correction originalGainFor applies to take A.
constexpr float kLoudnessRangeDb = 24.0f;

// Whether the device label would read the same for both.
bool sameDeviceInfo(const EngineStatus& a, const EngineStatus& b) {
    // These are exactly the fields deviceInfoText prints. The sample rate is compared rounded, so
    // 47999.6 and 48000 count as equal and do not rebuild the label.
    return a.inputOpen == b.inputOpen && a.inputLost == b.inputLost && a.inputName == b.inputName &&
           a.inputError == b.inputError &&
           juce::roundToInt(a.inputSampleRate) == juce::roundToInt(b.inputSampleRate) &&
           a.inputChannels == b.inputChannels && a.bitDepth == b.bitDepth && a.bufferSize == b.bufferSize;
}

// The width a control gets in a row: what it wants, but no more than is left.
int capped(int wanted, int x, int rowWidth) {
    // The result is never negative. For example, wanted 160 at x 450 in a 500 px row gives 50, and
    // an x beyond the row gives 0.
    return std::max(std::min(wanted, rowWidth - x), 0);
}

void styleInfoLabel(juce::Label& label, juce::Colour colour) {
    label.setFont(uiFont(13.0f));
    label.setColour(juce::Label::textColourId, colour);
    label.setJustificationType(juce::Justification::topLeft);
    // A minimum scale of 1.0 stops the label from squeezing text horizontally to fit.
    label.setMinimumHorizontalScale(1.0f);
}

juce::String hintText() {
#if JUCE_LINUX
    return juce::String::fromUTF8(
        "Hinweis: Mikrofonvorverstärkung (Hardware-Gain) und Phantomspeisung (48 V) stellst du direkt am "
        "Mikrofon bzw. Audio-Interface ein, die Eingangslautstärke in den Audioeinstellungen des Systems "
        "(z. B. pavucontrol). Der Regler hier ist ein digitaler Gain.");
#else
    return juce::String::fromUTF8(
        "Hinweis: Mikrofonvorverstärkung (Hardware-Gain) und Phantomspeisung (48 V) stellst du direkt am "
        "Mikrofon bzw. Audio-Interface ein – Windows bietet dafür keine Software-Steuerung. Der Regler hier "
        "ist ein digitaler Gain.");
#endif
}

}  // namespace

// The digital gain knob runs from -24 to +36 dB in 0.1 dB steps. The sections are added and given
// their bodies first. The build functions then fill those bodies. The device lists are filled
// next, and parametersChanged runs only after buildMicrophoneSection has created the channel, mute
// and gain bindings.
DevicesPage::DevicesPage(AppState& state)
    : Page(state),
      micSection_("Mikrofon",
                  juce::String::fromUTF8("Wähle dein Aufnahmegerät. Velmora Pro verarbeitet intern "
                                         "immer mit 32-Bit-Fließkomma (Mono).")),
      monitorSection_(juce::String::fromUTF8("Mithören (Monitoring)"),
                      juce::String::fromUTF8("Höre deine bearbeitete Stimme in Echtzeit über Kopfhörer. Über "
                                             "Lautsprecher droht Rückkopplung.")),
      testSection_("Live-Testaufnahme",
                   "Nimmt 5 Sekunden auf und spielt sie direkt im A/B-Vergleich ab "
                   "(Original / bearbeitet)."),
      gain_("Digitaler Gain", -24.0, 36.0, 0.1, " dB", kNoSkew, 1) {
    for (auto* section : {&micSection_, &monitorSection_, &testSection_})
        content().addAndMakeVisible(*section);
    micSection_.setHeaderComponent(micBody_, kFillContent);
    monitorSection_.setHeaderComponent(monitorBody_, kFillContent);
    testSection_.setHeaderComponent(testBody_, kFillContent);
    buildMicrophoneSection();
    buildMonitorSection();
    buildTestSection();
    refillDeviceLists();
    parametersChanged();
}

void DevicesPage::buildMicrophoneSection() {
    for (juce::Component* child : std::initializer_list<juce::Component*>{
             &input_, &rescan_, &channel_, &mute_, &gain_, &meter_, &deviceInfo_, &hint_})
        micBody_.addAndMakeVisible(child);
    input_.onChange = [this] {
        // An empty text, such as when nothing is selected, is not passed on as a device.
        if (const auto name = input_.getText(); name.isNotEmpty()) state().setInputDevice(name);
    };
    rescan_.onClick = [this] { refillDeviceLists(); };
    channel_.addItem(juce::String::fromUTF8("Beide Kanäle mischen"), 1);
    channel_.addItem("Nur linker Kanal (Eingang 1)", 2);
    channel_.addItem("Nur rechter Kanal (Eingang 2)", 3);
    bindCombo(
        channel_, [](const ChainParams& p) { return p.input.channel; },
        [](ChainParams& p, int index) { p.input.channel = index; });
    bindToggle(mute_, "input.mute");
    bindSlider(gain_.slider(), "input.gainDb");
    styleInfoLabel(deviceInfo_, palette().textDim);
    // An alpha of 0xE6 (230 of 255) draws the hint in a slightly translucent warn colour.
    styleInfoLabel(hint_, palette().warn.withAlpha(static_cast<juce::uint8>(0xE6)));
    hint_.setText(hintText(), juce::dontSendNotification);
}

void DevicesPage::buildMonitorSection() {
    for (juce::Component* child : std::initializer_list<juce::Component*>{
             &monitor_, &monitoring_, &monitorProcessed_, &volume_, &monitorInfo_})
        monitorBody_.addAndMakeVisible(child);
    monitor_.onChange = [this] { state().setMonitorDevice(monitor_.getText()); };
    monitoring_.setClickingTogglesState(true);
    monitoring_.onClick = [this] { state().setMonitoring(monitoring_.getToggleState()); };
    monitorProcessed_.setClickingTogglesState(true);
    // When nothing is stored, the processed signal is monitored by default.
    monitorProcessed_.setToggleState(state().settings().getBoolValue("monitorProcessed", true),
                                     juce::dontSendNotification);
    monitorProcessed_.onClick = [this] { state().setMonitorProcessed(monitorProcessed_.getToggleState()); };
    volume_.setSliderStyle(juce::Slider::LinearHorizontal);
    volume_.setTextBoxStyle(juce::Slider::TextBoxRight, false, 60, 20);
    volume_.setRange(0.0, 100.0, 1.0);
    volume_.setTextValueSuffix(" %");
    // The setting is stored as a fraction and shown as a percent: 0.8 shows as 80 %. The callback
    // divides back, so 65 becomes 0.65.
    volume_.setValue(state().settings().getDoubleValue("monitorVolume", 0.8) * 100.0,
                     juce::dontSendNotification);
    volume_.onValueChange = [this] {
        state().setMonitorVolume(static_cast<float>(volume_.getValue() / 100.0));
    };
    styleInfoLabel(monitorInfo_, palette().textDim);
    // The switch reflects the engine's live state, not a stored setting.
    monitoring_.setToggleState(state().engine().isMonitoring(), juce::dontSendNotification);
}

void DevicesPage::buildTestSection() {
    for (juce::Component* child : std::initializer_list<juce::Component*>{
             &test_, &playOriginal_, &playProcessed_, &stop_, &testStatus_})
        testBody_.addAndMakeVisible(child);
    test_.setColour(juce::TextButton::buttonColourId, palette().accent);
    test_.onClick = [this] { startTest(); };
    playOriginal_.onClick = [this] { play(PlaybackSource::Original); };
    playProcessed_.onClick = [this] { play(PlaybackSource::Processed); };
    stop_.onClick = [this] { state().engine().stopPlayback(); };
    // A and B stay disabled until a test has produced buffers; finishTest enables them.
    playOriginal_.setEnabled(false);
    playProcessed_.setEnabled(false);
    styleInfoLabel(testStatus_, palette().textDim);
}

void DevicesPage::refillDeviceLists() {
    auto& engine = state().engine();
    input_.clear(juce::dontSendNotification);
    int id = 1;
    // An unnamed device keeps its id, so the ids follow the system's order.
    for (const auto& name : engine.listInputDevices()) {
        if (name.isNotEmpty()) input_.addItem(name, id);
        ++id;
    }
    input_.setText(state().inputDevice(), juce::dontSendNotification);

    monitor_.clear(juce::dontSendNotification);
    id = 1;
    for (const auto& name : engine.listOutputDevices())
        if (!isCableName(name)) monitor_.addItem(name, id++);
    const auto stored = state().settings().getValue("monitorDevice");
    monitor_.setText(stored, juce::dontSendNotification);
    // The placeholder appears only when no monitor device was ever stored.
    if (stored.isEmpty()) monitor_.setTextWhenNothingSelected(juce::String::fromUTF8("Kopfhörer wählen ..."));
}

// Only the switch and the input text are synced here. The lists are rebuilt only by
// refillDeviceLists.
void DevicesPage::devicesChanged() {
    monitoring_.setToggleState(state().engine().isMonitoring(), juce::dontSendNotification);
    input_.setText(state().inputDevice(), juce::dontSendNotification);
}

float DevicesPage::originalGainFor(const std::vector<float>& original, const std::vector<float>& processed) {
    // The dB difference of B over A is clamped before conversion. For example, processed at -18 dB
    // and original at -30 dB give +12 dB for A. A difference of 30 dB is cut to 24.
    return dbToGain(std::clamp(rmsDb(processed) - rmsDb(original), -kLoudnessRangeDb, kLoudnessRangeDb));
}

void DevicesPage::startTest() {
    auto& engine = state().engine();
    // testRunning_ stays false here, so refresh does not poll for a result.
    if (!engine.isInputOpen()) {
        testStatus_.setText("Kein Mikrofon aktiv.", juce::dontSendNotification);
        return;
    }
    // Any A/B playback is stopped before the new capture starts.
    engine.stopPlayback();
    engine.startCalibrationCapture(kTestSeconds);
    testRunning_ = true;
    // The button stays disabled until finishTest, so a second capture cannot start while one runs.
    test_.setEnabled(false);
}

// Rendered on the message thread: five seconds take a fraction of a second.
void DevicesPage::finishTest() {
    auto& engine = state().engine();
    testRunning_ = false;
    test_.setEnabled(true);
    // The captured samples become take A. They are also the input to the offline render.
    std::vector<float> original = engine.takeCalibrationCapture();
    const double rate = rateOrDefault(engine.inputSampleRate());
    const ChainParams& params = state().params();
    std::vector<float> processed =
        renderOffline(applyMacros(params, macroValues(params)), original, rate, state().noiseProfile());
    // A is scaled to B's loudness, and B plays at unity. This is set before the buffers are handed
    // over.
    engine.setPlaybackGains(originalGainFor(original, processed), 1.0f);
    // Both vectors are moved into the engine, so they must not be used after this line.
    engine.setPlaybackBuffers(std::move(original), std::move(processed), rate);
    play(PlaybackSource::Processed);
    playOriginal_.setEnabled(true);
    playProcessed_.setEnabled(true);
    testStatus_.setText(
        juce::String::fromUTF8("Fertig – B (bearbeitet) wird abgespielt. Beide Versionen sind "
                               "lautheitsangeglichen."),
        juce::dontSendNotification);
}

void DevicesPage::play(PlaybackSource source) {
    state().engine().setPlaybackSource(source);
    state().engine().startPlayback(false);
}

void DevicesPage::refresh() {
    auto& engine = state().engine();
    auto& meters = engine.meters();
    // The meter receives RMS and peak converted to dB.
    meter_.setLevels(gainToDb(meters.inputRms.load()), gainToDb(meters.takeInputPeak()));
    const EngineStatus status = engine.getStatus();
    // On the first frame shownDevice_ is empty, so the label is always filled once. After that it
    // is rebuilt only when a shown field changes.
    if (!shownDevice_ || !sameDeviceInfo(status, *shownDevice_)) {
        deviceInfo_.setText(deviceInfoText(status), juce::dontSendNotification);
        shownDevice_ = status;
    }
    // The monitor label, unlike the device label, is rebuilt on every frame.
    showMonitorInfo(status);
    monitoring_.setToggleState(engine.isMonitoring(), juce::dontSendNotification);
    // With a test running, each frame either shows progress or, once the capture has stopped,
    // finishes the test in that same frame.
    if (!testRunning_) return;
    if (engine.isCalibrationCapturing())
        testStatus_.setText(juce::String::fromUTF8("Aufnahme läuft ... ") +
                                juce::String(static_cast<int>(engine.calibrationCaptureProgress() * 100.0)) +
                                " %",
                            juce::dontSendNotification);
    else
        finishTest();
}

juce::String DevicesPage::deviceInfoText(const EngineStatus& status) {
    // The cases are checked in order: open device, lost connection, stored error, nothing open.
    // For example, a mono device reads "48000 Hz · 1 Kanal (Mono)".
    if (status.inputOpen)
        return juce::String::fromUTF8("Gerät: ") + status.inputName +
               "\nFormat: " + juce::String(juce::roundToInt(status.inputSampleRate)) +
               juce::String::fromUTF8(" Hz · ") + juce::String(status.inputChannels) +
               (status.inputChannels == 1 ? " Kanal (Mono)" : juce::String::fromUTF8(" Kanäle")) +
               juce::String::fromUTF8(" · Treiber ") + juce::String(status.bitDepth) +
               juce::String::fromUTF8(" Bit · intern 32-Bit-Float · Puffer ") +
               juce::String(status.bufferSize) + " Samples";
    if (status.inputLost)
        return juce::String::fromUTF8(
            "Verbindung verloren. Sobald das Gerät wieder angeschlossen ist, wird automatisch neu "
            "verbunden.");
    if (status.inputError.isNotEmpty()) return "Fehler: " + status.inputError;
    return juce::String::fromUTF8("Kein Gerät geöffnet.");
}

juce::String DevicesPage::monitorInfoText(const EngineStatus& status, const juce::String& monitorDevice,
                                          bool monitoring) {
    juce::String text;
    // A missing device choice is reported before the open state is checked. The loudspeaker
    // warning below is appended whichever branch ran, but only while monitoring is on.
    if (monitorDevice.isEmpty())
        text = juce::String::fromUTF8("Wähle zuerst ein Ausgabegerät (Kopfhörer).");
    else if (status.monitorOpen)
        text = juce::String::fromUTF8("Latenz Mithören: ca. ") + juce::String(status.latencyToMonitorMs, 1) +
               juce::String::fromUTF8(" ms (berechnet aus Treiberangaben + gemessener Pufferfüllung)");
    else
        text = juce::String::fromUTF8("Ausgabegerät ist nicht geöffnet.");
    if (isLoudspeakerName(monitorDevice) && monitoring)
        text += juce::String::fromUTF8(
            "\nAchtung: Monitoring über Lautsprecher kann Rückkopplungen erzeugen. Kopfhörer verwenden!");
    return text;
}

void DevicesPage::showMonitorInfo(const EngineStatus& status) {
    const auto text = monitorInfoText(status, state().settings().getValue("monitorDevice"),
                                      state().engine().isMonitoring());
    monitorInfo_.setText(text, juce::dontSendNotification);
    monitorInfo_.setColour(juce::Label::textColourId,
                           text.contains("Achtung") ? palette().warn : palette().textDim);
}

// The sections sit at fixed heights with 16 px gaps: 20 to 350, 366 to 606 and 622 to 792. Only
// the width depends on the argument. The layout functions read their bodies' sizes, so they run
// after the sections are placed.
int DevicesPage::contentHeightFor(int width) {
    const int sectionWidth = width - 2 * kPageMargin;
    micSection_.setBounds(kPageMargin, 20, sectionWidth, 330);
    monitorSection_.setBounds(kPageMargin, 366, sectionWidth, 240);
    testSection_.setBounds(kPageMargin, 622, sectionWidth, 170);
    layoutMicrophone();
    layoutMonitor();
    layoutTest();
    return kPageHeight;
}

void DevicesPage::layoutMicrophone() {
    // The meter takes the rightmost 60 px, and the gain knob the 110 px to its left. The left
    // controls share row = w - 170. For example, w = 900 gives row 730: input 440 wide, rescan at
    // x 450, channel 280 wide, and mute at x 296.
    const int w = micBody_.getWidth();
    const int h = micBody_.getHeight();
    meter_.setBounds(w - 60, 0, std::min(60, w), h);
    gain_.setBounds(std::max(w - 170, 0), 0, std::min(110, std::max(w - 60, 0)), std::min(110, h));
    const int row = std::max(w - 170, 0);
    // Below a 620 px row, the input box shrinks to leave 180 px for the rescan button and its gap.
    // For example, row 530 gives 350.
    const int inputWidth = row >= 620 ? 440 : std::max(row - 180, 0);
    input_.setBounds(0, 0, inputWidth, 34);
    rescan_.setBounds(inputWidth + 10, 0, capped(160, inputWidth + 10, row), 34);
    const int channelWidth = capped(280, 0, row);
    channel_.setBounds(0, 44, channelWidth, 30);
    mute_.setBounds(channelWidth + 16, 44, capped(120, channelWidth + 16, row), 30);
    // The device info and the hint stack below the combo rows, each at most 54 px high and clipped
    // to the body's height.
    deviceInfo_.setBounds(0, 84, row, std::clamp(h - 84, 0, 54));
    hint_.setBounds(0, deviceInfo_.getBottom(), row, std::clamp(h - deviceInfo_.getBottom(), 0, 54));
}

void DevicesPage::layoutMonitor() {
    const int w = monitorBody_.getWidth();
    const int h = monitorBody_.getHeight();
    // The monitor controls use fixed rows at y 0, 44 and 80. The info label takes whatever height
    // is left below y 110.
    monitor_.setBounds(0, 0, capped(440, 0, w), 34);
    monitoring_.setBounds(0, 44, capped(200, 0, w), 28);
    monitorProcessed_.setBounds(monitoring_.getRight(), 44, capped(280, monitoring_.getRight(), w), 28);
    volume_.setBounds(0, 80, capped(400, 0, w), 30);
    monitorInfo_.setBounds(0, 110, w, std::max(h - 110, 0));
}

void DevicesPage::layoutTest() {
    const int w = testBody_.getWidth();
    const int h = testBody_.getHeight();
    test_.setBounds(0, 0, capped(180, 0, w), 36);
    // The buttons are chained left to right from the previous button's right edge. Each is capped
    // so that none extends past the body.
    playOriginal_.setBounds(test_.getRight() + 16, 0, capped(130, test_.getRight() + 16, w), 36);
    playProcessed_.setBounds(playOriginal_.getRight() + 8, 0, capped(130, playOriginal_.getRight() + 8, w),
                             36);
    stop_.setBounds(playProcessed_.getRight() + 8, 0, capped(90, playProcessed_.getRight() + 8, w), 36);
    testStatus_.setBounds(0, 44, w, std::clamp(h - 44, 0, 30));
}

}  // namespace vmp::ui
