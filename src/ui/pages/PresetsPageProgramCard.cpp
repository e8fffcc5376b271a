/*
 * Edits the rules that map a running program to a preset for the auto-switch. Each row holds an
 * enable toggle, an editable process combo, a button offering the running programs and a preset
 * combo. fillRows loads the setting and the saved rules into the rows without notifications, so
 * nothing is saved while filling; each user edit calls saveRows, which writes all rows back.
 * refreshStatus is polled and repaints the status line only when something it shows has changed.
 */
#include "ui/pages/PresetsPageProgramCard.h"

#include <algorithm>

#include "i18n/Translation.h"
#include "platform/RunningPrograms.h"
#include "ui/look/Palette.h"

namespace vmp::ui {
namespace {

constexpr int kInner = 16;
constexpr int kTop = 78;
constexpr int kRowHeight = 32;
constexpr int kRowGap = 8;

// Program names as the system's process list holds them: with ".exe" on
// Windows, without it on Linux.
#if JUCE_WINDOWS
constexpr const char* kProcessPlaceholder = "Programm (z. B. discord.exe)";
constexpr const char* kNoPrograms = "Keine Programme gefunden (nur unter Windows)";
// Fill the process combo with ids 1 to N; because the combo is editable, any typed name is
// accepted as well.
constexpr std::array<const char*, 17> kSuggestions{"discord.exe",
                                                   "obs64.exe",
                                                   "tiktok live studio.exe",
                                                   "ts3client_win64.exe",
                                                   "teamspeak.exe",
                                                   "fivem.exe",
                                                   "javaw.exe",
                                                   "minecraft.windows.exe",
                                                   "steam.exe",
                                                   "zoom.exe",
                                                   "ms-teams.exe",
                                                   "chrome.exe",
                                                   "msedge.exe",
                                                   "streamlabs obs.exe",
                                                   "valorant.exe",
                                                   "cs2.exe",
                                                   "fortniteclient-win64-shipping.exe"};
#else
constexpr const char* kProcessPlaceholder = "Programm (z. B. discord)";
constexpr const char* kNoPrograms = "Keine Programme gefunden";
constexpr std::array<const char*, 9> kSuggestions{
    "discord", "obs", "ts3client_linux_amd64", "teamspeak", "steam", "zoom", "java", "chrome", "firefox"};
#endif

// What the pop-up offers: on Windows only programs, without the system's hosts.
juce::StringArray offeredPrograms() {
    juce::StringArray offered;
    for (const auto& name : runningProgramNames()) {
#if JUCE_WINDOWS
        // On Windows only names ending in ".exe" are offered, and those starting with "svchost" or
        // "runtimebroker" are left out.
        if (!name.endsWith(".exe") || name.startsWith("svchost") || name.startsWith("runtimebroker"))
            continue;
#endif
        offered.add(name);
    }
    return offered;
}

}  // namespace

PresetsPage::ProgramCard::ProgramCard(AppState& state)
    : Section(
          "Profile pro Programm",
          juce::String::fromUTF8("Läuft eines dieser Programme, lädt Velmora Pro automatisch das passende "
                                 "Preset. Wird es beendet, kommt deine vorherige Einstellung zurück. Oben "
                                 "steht die höchste Priorität.")),
      state_(state),
      status_([this] { return statusText(); }, uiFont(13.0f), true) {
    onMenu = [](juce::PopupMenu menu, juce::Component& button, std::function<void(int)> chosen) {
        // showMenuAsync passes 0 to chosen when the menu is dismissed; the callback in
        // showRunningPrograms rejects it.
        menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(&button), std::move(chosen));
    };
    // The toggle writes the setting straight away; the rows are saved separately.
    autoSwitch_.onClick = [this] { state_.setAppAutoSwitch(autoSwitch_.getToggleState()); };
    addAndMakeVisible(autoSwitch_);
    addAndMakeVisible(status_);
    for (auto& row : rows_) buildRow(row);
}

void PresetsPage::ProgramCard::buildRow(Row& row) {
    // Ids count up from 1, since 0 would mean no selection.
    for (const char* name : kSuggestions) row.process.addItem(name, row.process.getNumItems() + 1);
    row.process.setEditableText(true);
    row.process.setTextWhenNothingSelected(kProcessPlaceholder);
    row.preset.setTextWhenNothingSelected("Preset");
    row.running.setTooltip(juce::String::fromUTF8("Aus den gerade laufenden Programmen auswählen"));
    row.enabled.onClick = [this] { saveRows(); };
    row.process.onChange = [this] { saveRows(); };
    row.preset.onChange = [this] { saveRows(); };
    // The row is captured by reference, so rows must keep their addresses for the card's lifetime.
    row.running.onClick = [this, &row] { showRunningPrograms(row); };
    for (juce::Component* child :
         std::initializer_list<juce::Component*>{&row.enabled, &row.process, &row.running, &row.preset})
        addAndMakeVisible(child);
}

void PresetsPage::ProgramCard::fillRows(const std::vector<PresetInfo>& presets) {
    // A missing setting reads as off.
    autoSwitch_.setToggleState(state_.settings().getBoolValue("appAutoSwitch", false),
                               juce::dontSendNotification);
    const auto rules = state_.loadAppRules();
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        Row& row = rows_[i];
        // Cleared and refilled without notification, so onChange cannot call saveRows while the
        // rows are only partly filled.
        row.preset.clear(juce::dontSendNotification);
        for (const auto& preset : presets)
            if (preset.name.isNotEmpty()) row.preset.addItem(preset.name, row.preset.getNumItems() + 1);
        // Rows beyond the saved rules get a disabled rule with no program and no preset.
        const AppRule rule = i < rules.size() ? rules[i] : AppRule{false, {}, {}};
        row.enabled.setToggleState(rule.enabled, juce::dontSendNotification);
        row.process.setText(rule.process, juce::dontSendNotification);
        // The last item of that name, should names repeat.
        for (int item = row.preset.getNumItems() - 1; item >= 0; --item)
            if (row.preset.getItemText(item) == rule.preset) {
                // When no item matches the rule's preset, the combo keeps no selection after the
                // clear and shows its placeholder.
                row.preset.setSelectedItemIndex(item, juce::dontSendNotification);
                break;
            }
    }
}

void PresetsPage::ProgramCard::saveRows() {
    std::vector<AppRule> rules;
    for (auto& row : rows_)
        rules.push_back({row.enabled.getToggleState(), row.process.getText().trim(),
                         row.preset.getSelectedId() != 0 ? row.preset.getText().trim() : juce::String()});
    // Only trailing rows with neither program nor preset are dropped, whatever their toggle says;
    // empty rows in between are kept, so each rule keeps its priority position. For example, if
    // only the second of the rows is filled, two rules are saved.
    while (!rules.empty() && rules.back().process.isEmpty() && rules.back().preset.isEmpty())
        rules.pop_back();
    state_.saveAppRules(rules);
}

void PresetsPage::ProgramCard::showRunningPrograms(Row& row) {
    const auto programs = offeredPrograms();
    juce::PopupMenu menu;
    // Menu ids start at 1 because 0 is what a dismissed menu returns.
    for (int k = 0; k < programs.size(); ++k) menu.addItem(k + 1, programs[k]);
    // A disabled item, so the menu never appears empty.
    if (programs.isEmpty()) menu.addItem(1, kNoPrograms, false);
    onMenu(menu, row.running, [this, &row, programs](int chosen) {
        // Rejects 0 (dismissed) and any id outside the offered list.
        if (chosen < 1 || chosen > programs.size()) return;
        // Set without notifications so onChange does not save twice; saveRows runs once after the
        // row is also enabled.
        row.process.setText(programs[chosen - 1], juce::dontSendNotification);
        row.enabled.setToggleState(true, juce::dontSendNotification);
        saveRows();
    });
}

juce::String PresetsPage::ProgramCard::statusText() const {
    if (!shownOn_) return vmp::translate("Automatisches Umschalten ist aus.");
    if (shownProgram_.isEmpty())
        return vmp::translate(juce::String::fromUTF8("Wartet – keines der Programme läuft gerade."));
    return vmp::translate("Aktiv: ") + shownProgram_ +
           vmp::translate(juce::String::fromUTF8(" läuft → Preset \"")) + translateName(shownPreset_) + "\"";
}

void PresetsPage::ProgramCard::refreshStatus() {
    const bool on = state_.settings().getBoolValue("appAutoSwitch", false);
    const auto& program = state_.activeProgram();
    const auto& preset = state_.presetName();
    // Skips the repaint when nothing shown has changed; the preset only counts while a program is
    // active, since the text ignores it otherwise.
    if (on == shownOn_ && program == shownProgram_ && (program.isEmpty() || preset == shownPreset_)) return;
    shownOn_ = on;
    shownProgram_ = program;
    shownPreset_ = preset;
    status_.repaint();
}

void PresetsPage::ProgramCard::resized() {
    Section::resized();
    const int right = getWidth() - kInner;
    autoSwitch_.setBounds(kInner, kTop, 260, 30);
    // The status line starts 270 pixels past the margin, to the right of the toggle, and takes the
    // rest of the width, never less than zero.
    status_.setBounds(kInner + 270, kTop, std::max(right - kInner - 270, 0), 30);
    int y = kTop + 30 + 10;
    for (auto& row : rows_) {
        row.enabled.setBounds(kInner, y, 48, kRowHeight);
        row.process.setBounds(64, y, 300, kRowHeight);
        row.running.setBounds(372, y, 110, kRowHeight);
        // The preset combo is at most 300 wide and shrinks down to zero on a narrow card.
        row.preset.setBounds(498, y, std::clamp(right - 498, 0, 300), kRowHeight);
        y += kRowHeight + kRowGap;
    }
}

}  // namespace vmp::ui
