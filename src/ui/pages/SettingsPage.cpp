/*
 * Builds the settings page as five sections whose controls start from values in the application
 * state and write each change back through it. The engine combos are refilled from the audio
 * engine. The constructor adds the sections, builds their controls, selects the stored choices
 * without notifications and then fills the engine combos. contentHeightFor places the sections at
 * fixed heights, and each section's inner area is laid out with a Cursor that shrinks pieces to
 * whatever space is left. Language, theme and accent changes end in a rebuild of the interface,
 * and accent work is posted to the message queue behind a SafePointer.
 */
#include "ui/pages/SettingsPage.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <algorithm>
#include <functional>

#include "engine/AudioEngine.h"
#include "i18n/Translation.h"
#include "platform/AppFolders.h"
#include "platform/Autostart.h"
#include "platform/DesktopShell.h"
#include "state/ApplicationVersion.h"
#include "ui/FileRequest.h"
#include "i18n/Utf8.h"
#include "ui/look/Palette.h"
#include "ui/main/RebuildHook.h"

namespace vmp::ui {
namespace {

constexpr int kMargin = 20;
// Fixed page height returned for any width: the version label ends at 810 + 24 = 834, which leaves
// 22 px below it.
constexpr int kContentHeight = 856;
constexpr int kInner = 16;
constexpr int kTitleBlock = 40;
constexpr int kDescriptionBlock = 38;
constexpr int kBottomGap = 12;
// Each rate and buffer size is also its combo item id, so getSelectedId yields the value itself,
// and 0 means no item is selected.
constexpr std::array<int, 3> kSampleRates{44100, 48000, 96000};
constexpr std::array<int, 6> kBufferSizes{128, 256, 480, 512, 960, 1024};

// The wording that would be false on this system.
#if JUCE_LINUX
constexpr const char* kStartSectionTitle = "System";
constexpr const char* kAppearanceDescription =
    "Das Aussehen kann hell, dunkel oder wie das System sein – eine eigene Akzentfarbe ist ebenfalls "
    "möglich.";
constexpr const char* kSystemThemeItem = "Wie das System (automatisch)";
constexpr const char* kAutostartText = "Beim Anmelden starten (im Tray)";
constexpr const char* kPrivacyText = "Audio wird nur lokal auf diesem Rechner verarbeitet";
#else
constexpr const char* kStartSectionTitle = "Windows";
constexpr const char* kAppearanceDescription =
    "Das Aussehen kann hell, dunkel oder wie Windows sein – eine eigene Akzentfarbe ist ebenfalls möglich.";
constexpr const char* kSystemThemeItem = "Wie Windows (automatisch)";
constexpr const char* kAutostartText = "Mit Windows starten (im Tray)";
constexpr const char* kPrivacyText = "Audio wird nur lokal auf diesem PC verarbeitet";
#endif


// Hands out space from the left of a row (or the top of a column): each piece
// gets what it asks for, at most what is left.
class Cursor {
  public:
    // A negative length is treated as zero, so every later take then returns 0.
    Cursor(int start, int length) : position_(start), left_(std::max(length, 0)) {}

    // Moves the position by the amount granted. Example: Cursor(0, 100) then take(150) gives 100
    // and leaves 0; a later take(20) gives 0 and the position stays at 100; a negative wish gives
    // 0.
    int take(int wanted) {
        const int taken = std::clamp(wanted, 0, left_);
        position_ += taken;
        left_ -= taken;
        return taken;
    }
    int position() const { return position_; }

  private:
    int position_;
    int left_;
};

// The usable area inside a section: below the title and description, above
// the free bottom strip.
juce::Rectangle<int> innerArea(const Section& section, bool hasDescription) {
    // Example: appearance_, 160 px high with a description, gives top 40 + 38 = 78 and height 160
    // - 78 - 12 = 70. The x is kInner because the controls are children of the section and are
    // placed relative to it.
    const int top = kTitleBlock + (hasDescription ? kDescriptionBlock : 0);
    const int width = std::max(section.getWidth() - 2 * kInner, 0);
    return {kInner, top, width, std::max(section.getHeight() - top - kBottomGap, 0)};
}

// Shown in a call-out box; closing the box destroys it, which hands its colour on.
class AccentColourSelector : public juce::ColourSelector {
  public:
    AccentColourSelector(juce::Colour start, std::function<void(juce::Colour)> onClosed)
        : juce::ColourSelector(juce::ColourSelector::showSliders | juce::ColourSelector::showColourspace),
          onClosed_(std::move(onClosed)) {
        setCurrentColour(start, juce::dontSendNotification);
        setSize(300, 280);
    }
    // Alpha is forced to 0xFF, so the reported accent is always opaque whatever the sliders did.
    ~AccentColourSelector() override {
        onClosed_(getCurrentColour().withAlpha(static_cast<juce::uint8>(0xFF)));
    }

  private:
    std::function<void(juce::Colour)> onClosed_;
};

void showWarning(const juce::String& title, const juce::String& message) {
    juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::WarningIcon, title, message);
}

}  // namespace

// Example: 1024 gives 1024 / 48.0 = 21.33, shown with one decimal as 21.3 ms.
juce::String bufferItemText(int samples) {
    return juce::String(samples) + " Samples (" + juce::String(samples / 48.0, 1) + " ms bei 48 kHz)";
}

SettingsPage::SettingsPage(AppState& state)
    : Page(state),
      controls_("Bedienung"),
      appearance_("Aussehen", utf8(kAppearanceDescription)),
      start_(kStartSectionTitle),
      engine_("Audio-Engine", utf8("Kleinere Puffer = weniger Latenz, aber mehr Risiko für Aussetzer.")),
      data_("Daten & Diagnose",
            "Alle Daten bleiben lokal. Diagnoseprotokolle enthalten keine Sprachinhalte."),
      customColourButton_(utf8("Eigene Farbe …")),
      defaultColourButton_("Standard"),
      autostartToggle_(utf8(kAutostartText)),
      closeToTrayToggle_(utf8("Beim Schließen im Hintergrund weiterlaufen")),
      backupButton_("Sicherung erstellen ..."),
      restoreButton_("Sicherung wiederherstellen ..."),
      logFolderButton_(utf8("Protokollordner öffnen")),
      dataFolderButton_(utf8("Datenordner öffnen")) {
    for (auto* section : {&controls_, &appearance_, &start_, &engine_, &data_})
        content().addAndMakeVisible(*section);
    buildControls();
    buildAppearance();
    buildEngineControls();
    // Items are selected with dontSendNotification, so none of the onChange handlers writes a
    // setting back while the page is being built.
    selectInitialItems();
    // Runs after buildEngineControls because the rate and buffer items must exist before their ids
    // can be selected.
    fillEngineCombos();

    versionLabel_.setText("Velmora Pro " + juce::String(kApplicationVersion) + utf8("  ·  ") +
                              juce::SystemStats::getJUCEVersion() + utf8("  ·  ") + kPrivacyText,
                          juce::dontSendNotification);
    versionLabel_.setColour(juce::Label::textColourId, palette().textMuted);
    content().addAndMakeVisible(versionLabel_);
}

SettingsPage::~SettingsPage() = default;

void SettingsPage::buildControls() {
    modeBox_.addItem(utf8("Einfacher Modus – Ein-Klick-Optimierung, wenige Regler"), 1);
    modeBox_.addItem(utf8("Erweiterter Modus – alle Effekte einzeln einstellbar"), 2);
    modeBox_.addItem(utf8("Studio-Modus – zusätzlich Signalweg und Expertenansichten"), 3);
    // Item ids are the stored mode plus one because a ComboBox id of 0 means no selection;
    // selectInitialItems and uiModeChanged add the same one.
    modeBox_.onChange = [this] { state().setUiMode(modeBox_.getSelectedId() - 1); };
    languageBox_.addItem("Deutsch", 1);
    languageBox_.addItem("English", 2);
    languageBox_.setTooltip("Sprache / Language");
    languageBox_.onChange = [this] { chooseLanguage(); };
    controls_.addAndMakeVisible(modeBox_);
    controls_.addAndMakeVisible(languageBox_);

    autostartToggle_.onClick = [this] {
        setAutostart(autostartToggle_.getToggleState());
        // Shows what the system now holds, also when the entry could not be written.
        autostartToggle_.setToggleState(isAutostartEnabled(), juce::dontSendNotification);
    };
    closeToTrayToggle_.onClick = [this] { state().setCloseToTray(closeToTrayToggle_.getToggleState()); };
    start_.addAndMakeVisible(autostartToggle_);
    start_.addAndMakeVisible(closeToTrayToggle_);

    backupButton_.onClick = [this] { createBackup(); };
    restoreButton_.onClick = [this] { restoreBackup(); };
    logFolderButton_.onClick = [this] { openLogFolder(); };
    dataFolderButton_.onClick = [this] { openDataFolder(); };
    for (auto* button : {&backupButton_, &restoreButton_, &logFolderButton_, &dataFolderButton_})
        data_.addAndMakeVisible(*button);
}

void SettingsPage::buildAppearance() {
    themeBox_.addItem("Hell", 1);
    themeBox_.addItem("Dunkel", 2);
    themeBox_.addItem(utf8(kSystemThemeItem), 3);
    themeBox_.onChange = [this] { chooseTheme(); };
    appearance_.addAndMakeVisible(themeBox_);

    const auto stored = state().accentColour();
    for (size_t i = 0; i < swatches_.size(); ++i) {
        // Each swatch is built from its entry in kAccentSwatches and the stored accent setting;
        // choosing it hands a setting string to chooseAccent.
        swatches_[i] = std::make_unique<Swatch>(juce::Colour(kAccentSwatches[i]), stored);
        swatches_[i]->setTooltip("Als Akzentfarbe verwenden");
        swatches_[i]->onChoose = [this](const juce::String& setting) { chooseAccent(setting); };
        appearance_.addAndMakeVisible(*swatches_[i]);
    }
    customColourButton_.onClick = [this] { openColourSelector(); };
    defaultColourButton_.onClick = [this] { chooseAccent({}); };
    appearance_.addAndMakeVisible(customColourButton_);
    appearance_.addAndMakeVisible(defaultColourButton_);
}

void SettingsPage::buildEngineControls() {
    // Stores the chosen type, then refills every engine combo so that rate and buffer show what
    // the engine wants after the switch. The refill clears and sets this combo without
    // notification, so it does not re-enter this handler.
    deviceTypeBox_.onChange = [this] {
        state().setDeviceType(deviceTypeBox_.getText());
        fillEngineCombos();
    };
    for (const int rate : kSampleRates) rateBox_.addItem(juce::String(rate) + " Hz", rate);
    for (const int size : kBufferSizes) bufferBox_.addItem(bufferItemText(size), size);
    rateBox_.onChange = [this] { chooseAudioFormat(); };
    bufferBox_.onChange = [this] { chooseAudioFormat(); };
    for (auto* box : {&deviceTypeBox_, &rateBox_, &bufferBox_}) engine_.addAndMakeVisible(*box);
}

void SettingsPage::selectInitialItems() {
    modeBox_.setSelectedId(state().uiMode() + 1, juce::dontSendNotification);
    languageBox_.setSelectedId(isEnglish() ? 2 : 1, juce::dontSendNotification);
    const auto theme = state().theme();
    // Any stored theme other than dark or system, including an unknown one, selects the light
    // item.
    themeBox_.setSelectedId(theme == "dark" ? 2 : theme == "system" ? 3 : 1, juce::dontSendNotification);
    autostartToggle_.setToggleState(isAutostartEnabled(), juce::dontSendNotification);
    // closeToTray counts as true when the setting is missing.
    closeToTrayToggle_.setToggleState(state().settings().getBoolValue("closeToTray", true),
                                      juce::dontSendNotification);
}

void SettingsPage::fillEngineCombos() {
    auto& engine = state().engine();
    // Cleared without notification, so rebuilding the list does not fire the onChange that stores
    // a device type.
    deviceTypeBox_.clear(juce::dontSendNotification);
    const auto types = engine.listDeviceTypes();
    // Ids are list index plus one. Empty names are skipped, which leaves gaps in the ids but keeps
    // each id tied to its position in the engine's list.
    for (int k = 0; k < types.size(); ++k)
        if (types[k].isNotEmpty()) deviceTypeBox_.addItem(types[k], k + 1);
    // The current type is matched by its text, not by an id.
    deviceTypeBox_.setText(engine.deviceType(), juce::dontSendNotification);
    // An id no item carries leaves the combo without selection.
    rateBox_.setSelectedId(static_cast<int>(engine.wantedSampleRate()), juce::dontSendNotification);
    bufferBox_.setSelectedId(engine.wantedBufferSize(), juce::dontSendNotification);
}

void SettingsPage::uiModeChanged() {
    // Updates only the combo, without notification, so a mode changed elsewhere is not written
    // back again.
    modeBox_.setSelectedId(state().uiMode() + 1, juce::dontSendNotification);
}

void SettingsPage::chooseLanguage() {
    // Any selection other than id 2, including none, counts as German.
    const juce::String code = languageBox_.getSelectedId() == 2 ? "en" : "de";
    state().settings().setValue("language", code);
    setLanguage(code);
    // The rebuild comes last, after the setting is stored and the language is switched, so both
    // are in place when the interface is rebuilt.
    rebuildInterface();
}

void SettingsPage::chooseTheme() {
    const int id = themeBox_.getSelectedId();
    // Ids 2 and 3 map to dark and system; anything else, including no selection, stores light.
    state().setTheme(id == 2 ? "dark" : id == 3 ? "system" : "light");
    rebuildInterface();
}

void SettingsPage::chooseAccent(const juce::String& accentSetting) {
    // Posted: the swatch or box that asked must not be destroyed inside its own handler.
    juce::MessageManager::callAsync([page = SafePointer<SettingsPage>(this), accentSetting] {
        // The page may be gone by the time the posted call runs; the SafePointer then reads null
        // and nothing is stored.
        if (page == nullptr) return;
        page->state().settings().setValue("accentColour", accentSetting);
        rebuildInterface();
    });
}

void SettingsPage::openColourSelector() {
    juce::MessageManager::callAsync([page = SafePointer<SettingsPage>(this)] {
        if (page == nullptr) return;
        // The selector starts from the palette's current accent. Its callback runs from the
        // selector's destructor when the call-out box closes, and checks the page again before
        // storing the colour as a setting.
        auto selector = std::make_unique<AccentColourSelector>(palette().accent, [page](juce::Colour colour) {
            if (page != nullptr) page->chooseAccent(accentSettingText(colour));
        });
        // The call-out box takes ownership of the selector and points at the custom-colour
        // button's screen bounds; no parent component is given.
        juce::CallOutBox::launchAsynchronously(std::move(selector),
                                               page->customColourButton_.getScreenBounds(), nullptr);
    });
}

void SettingsPage::chooseAudioFormat() {
    const int rate = rateBox_.getSelectedId();
    const int buffer = bufferBox_.getSelectedId();
    // Both combos must hold a selection. If either is at id 0, for example after fillEngineCombos
    // met a value no item carries, nothing is stored.
    if (rate != 0 && buffer != 0) state().setAudioFormat(rate, buffer);
}

void SettingsPage::createBackup() {
    const FileRequest request{"Sicherung speichern", documentsFolder().getChildFile("VelmoraPro-Sicherung.json"),
                              "*.json", true};
    requestFile(*this, request, [this](const juce::File& file) {
        // A default-constructed File means no file was chosen, so nothing is written.
        if (file == juce::File()) return;
        const auto result = state().writeBackup(file);
        // An empty result counts as success; any other text is shown as the message.
        juce::AlertWindow::showMessageBoxAsync(
            juce::MessageBoxIconType::InfoIcon, "Sicherung",
            result.isEmpty() ? juce::String("Sicherung gespeichert.") : result);
    });
}

void SettingsPage::restoreBackup() {
    const FileRequest request{"Sicherung wiederherstellen", juce::File(), "*.json", false};
    requestFile(*this, request, [this](const juce::File& file) {
        // A default-constructed File means the dialog gave no file, so the state is left
        // untouched.
        if (file == juce::File()) return;
        const auto result = state().restoreBackup(file);
        juce::AlertWindow::showMessageBoxAsync(
            juce::MessageBoxIconType::InfoIcon, "Wiederherstellen",
            result.isEmpty() ? juce::String("Wiederhergestellt. Bitte Velmora Pro neu starten.") : result);
    });
}

void SettingsPage::openLogFolder() {
    // The folder is found only through a FileLogger installed as the current logger; with any
    // other logger, or none, the button does nothing.
    auto* logger = dynamic_cast<juce::FileLogger*>(juce::Logger::getCurrentLogger());
    if (logger == nullptr) return;
    const auto message = revealInFileManager(logger->getLogFile());
    // A non-empty message from revealInFileManager is a failure text and is shown as a warning.
    if (message.isNotEmpty()) showWarning("Velmora Pro", message);
}

void SettingsPage::openDataFolder() {
    const auto folder = appDataFolder();
    // Created on demand; if it still does not exist afterwards, the button silently does nothing.
    if (!folder.exists()) folder.createDirectory();
    if (!folder.exists()) return;
    const auto message = revealInFileManager(folder);
    if (message.isNotEmpty()) showWarning("Velmora Pro", message);
}

int SettingsPage::contentHeightFor(int width) {
    const int w = width - 2 * kMargin;
    // Sections sit at fixed tops with 16 px between them: 20 + 100 + 16 = 136, 136 + 160 + 16 =
    // 312, and so on down to the label at 810. Only the width follows the page.
    controls_.setBounds(kMargin, 20, w, 100);
    appearance_.setBounds(kMargin, 136, w, 160);
    start_.setBounds(kMargin, 312, w, 130);
    engine_.setBounds(kMargin, 458, w, 190);
    data_.setBounds(kMargin, 664, w, 130);
    versionLabel_.setBounds(kMargin, 810, w, 24);

    // Each section's children are placed inside its inner area. Only the appearance, engine and
    // data sections reserve the description block, matching the sections constructed with a
    // description.
    layOutControls(innerArea(controls_, false));
    layOutAppearance(innerArea(appearance_, true));
    layOutStart(innerArea(start_, false));
    layOutEngine(innerArea(engine_, true));
    layOutData(innerArea(data_, true));
    return kContentHeight;
}

void SettingsPage::layOutControls(juce::Rectangle<int> area) {
    // Example at page width 800: the section is 760 wide, and its inner area is 728 wide and 48
    // high. The mode combo gets min(728 - 182, 520) = 520, the gap takes 12, and the language
    // combo gets 170, all 32 high.
    const int height = std::min(area.getHeight(), 32);
    Cursor row(area.getX(), area.getWidth());
    // The 182 keeps room for the 12 px gap and the 170 px language combo.
    const int modeWidth = row.take(std::min({area.getWidth() - 182, 520}));
    modeBox_.setBounds(area.getX(), area.getY(), modeWidth, height);
    row.take(12);
    const int x = row.position();
    languageBox_.setBounds(x, area.getY(), row.take(170), height);
}

void SettingsPage::layOutAppearance(juce::Rectangle<int> area) {
    Cursor column(area.getY(), area.getHeight());
    const int comboTop = column.position();
    themeBox_.setBounds(area.getX(), comboTop, std::min(area.getWidth(), 320), column.take(32));
    column.take(10);
    const int top = column.position();
    // The swatch row gets what is left of the column. In the 70 px inner area, 32 + 10 leaves 28,
    // so the swatches and buttons are 28 high rather than 34.
    const int height = column.take(34);

    Cursor row(area.getX(), area.getWidth());
    const auto place = [&row, top, height](juce::Component& component, int wanted) {
        const int x = row.position();
        component.setBounds(x, top, row.take(wanted), height);
    };
    // Swatches are 34 wide with 6 between them: 8 × 34 + 7 × 6 = 314, then 10 + 150 + 8 + 100 for
    // the buttons, 582 in all. On a narrower row the last pieces shrink, down to zero width.
    for (size_t i = 0; i < swatches_.size(); ++i) {
        if (i > 0) row.take(6);
        place(*swatches_[i], 34);
    }
    row.take(10);
    place(customColourButton_, 150);
    row.take(8);
    place(defaultColourButton_, 100);
}

void SettingsPage::layOutStart(juce::Rectangle<int> area) {
    Cursor column(area.getY(), area.getHeight());
    int y = column.position();
    // The two toggles stack without a gap, 30 each, in the 78 px inner area; their widths are
    // fixed and are not clipped to the area.
    autostartToggle_.setBounds(area.getX(), y, 420, column.take(30));
    y = column.position();
    closeToTrayToggle_.setBounds(area.getX(), y, 480, column.take(30));
}

void SettingsPage::layOutEngine(juce::Rectangle<int> area) {
    Cursor column(area.getY(), area.getHeight());
    // Three boxes of 30 with 8 between them need 106, but the inner area is 190 - 78 - 12 = 100
    // high, so the last box gets the remaining 24.
    for (auto* box : {&deviceTypeBox_, &rateBox_, &bufferBox_}) {
        if (box != &deviceTypeBox_) column.take(8);
        const int y = column.position();
        box->setBounds(area.getX(), y, 360, column.take(30));
    }
}

void SettingsPage::layOutData(juce::Rectangle<int> area) {
    const int height = std::min(area.getHeight(), 34);
    Cursor row(area.getX(), area.getWidth());
    // Four buttons of 220 with 10 between them need 910. At an inner width of 728 the first three
    // fill 680, and after its gap the fourth gets only 38. Height is capped at 34 in the 40 px
    // area.
    for (auto* button : {&backupButton_, &restoreButton_, &logFolderButton_, &dataFolderButton_}) {
        if (button != &backupButton_) row.take(10);
        const int x = row.position();
        button->setBounds(x, area.getY(), row.take(220), height);
    }
}

}  // namespace vmp::ui
