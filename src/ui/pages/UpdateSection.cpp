/*
 * Shows the update controls inside an account page section and mirrors the update manager's state.
 * update() decides which buttons, the progress bar and the notes are visible, and sets the status
 * line with its tone. refresh() copies the download progress. layOut() stacks only the visible
 * rows, so it reflects the current state only after update() has run. Installing goes through a
 * confirmation box whose callback first checks that the section still exists.
 */
#include "ui/pages/UpdateSection.h"

#include "i18n/Utf8.h"
#include "state/ApplicationVersion.h"

namespace vmp::ui {
namespace {

constexpr int kVersionHeight = 22;
constexpr int kProgressHeight = 20;
constexpr int kNotesHeight = 90;

}  // namespace

UpdateSection::UpdateSection(UpdateManager& updates)
    : AccountPageSection("Updates",
                         utf8("Updates werden vor der Installation auf Echtheit (digitale Signatur) "
                              "und Unversehrtheit geprüft.")),
      updates_(updates),
      version_(makeFlushHint("Installierte Version: " + juce::String(kApplicationVersion))),
      check_("Nach Updates suchen"),
      download_("Update herunterladen"),
      install_("Installieren & neu starten") {
    check_.onClick = [this] { updates_.checkForUpdates(true); };
    download_.onClick = [this] { updates_.downloadUpdate(); };
    install_.onClick = [this] { askInstall(); };
    notes_.setMultiLine(true, true);
    notes_.setReadOnly(true);
    addAndMakeVisible(*version_);
    addAndMakeVisible(check_);
    // These start hidden, and update() shows each one as the state requires.
    for (juce::Component* child :
         std::initializer_list<juce::Component*>{&download_, &install_, &progressBar_, &notes_})
        addChildComponent(*child);
}

void UpdateSection::update() {
    const auto state = updates_.state();
    // Notes are offered while an update is available, downloading or ready to install.
    const bool offer = state == UpdateManager::available || state == UpdateManager::downloading ||
                       state == UpdateManager::ready;
    check_.setEnabled(state != UpdateManager::checking && state != UpdateManager::downloading);
    // After an error the download button returns only if a version is still on offer, so the
    // download can be retried.
    download_.setVisible(state == UpdateManager::available ||
                         (state == UpdateManager::error && updates_.offeredVersion().isNotEmpty()));
    install_.setVisible(state == UpdateManager::ready);
    progressBar_.setVisible(state == UpdateManager::downloading);
    const juce::String notes = updates_.notes();
    notes_.setVisible(offer && notes.isNotEmpty());
    // The text is replaced only when it differs, so repeated calls leave the editor untouched.
    if (notes_.getText() != notes) notes_.setText(notes, false);

    juce::String text = updates_.statusText();
    // With no status text, the line shows the automatic check schedule or, when there is no update
    // key, that updates are disabled.
    if (text.isEmpty())
        text = updates_.hasUpdateKey()
                   ? utf8("Automatische Prüfung alle 6 Stunden.")
                   : juce::String("Updates sind in dieser Entwicklungsversion deaktiviert.");
    status().show(text, statusTone());
}

MessageLine::Tone UpdateSection::statusTone() const {
    switch (updates_.state()) {
        case UpdateManager::error:
            return Tone::Bad;
        case UpdateManager::available:
        case UpdateManager::ready:
            // A critical update is shown in the warning tone, and any other in the accent tone.
            return updates_.isCritical() ? Tone::Warn : Tone::Accent;
        default:
            return Tone::Text;
    }
}

void UpdateSection::refresh() {
    // progress_ changes only while downloading and otherwise keeps its last value.
    if (updates_.state() == UpdateManager::downloading) progress_ = updates_.progress();
}

void UpdateSection::askInstall() {
    const auto installNow = [section = SafePointer<UpdateSection>(this)](int result) {
        // Result 1 is the OK button; any other result, or a section already destroyed, installs
        // nothing.
        if (section == nullptr || result != 1) return;
        const juce::String problem = section->updates_.installUpdate();
        // A non-empty return from installUpdate is shown as a failure on the status line.
        if (problem.isNotEmpty()) section->status().show(problem, Tone::Bad);
    };
    juce::AlertWindow::showOkCancelBox(juce::MessageBoxIconType::QuestionIcon, "Update installieren?",
                                       utf8("Velmora Pro wird beendet (das virtuelle Mikrofon ist kurz "
                                            "stumm), aktualisiert und startet danach "
                                            "automatisch neu. Deine Einstellungen bleiben erhalten."),
                                       "Jetzt installieren", utf8("Später"), nullptr,
                                       juce::ModalCallbackFunction::create(installNow));
}

int UpdateSection::layOut(int width) {
    const int inner = width - 2 * kContentMargin;
    int y = contentTop();
    version_->setBounds(kContentMargin, y, inner, kVersionHeight);
    y += kVersionHeight + kGap / 2;
    placeRow({{&check_, 210}, {&download_, 210}, {&install_, 240}}, kContentMargin, y, kButtonHeight);
    y += kButtonHeight + kGap;
    // Hidden rows take no height: with the progress bar shown, everything below it moves down by
    // 20 + kGap.
    if (progressBar_.isVisible()) {
        progressBar_.setBounds(kContentMargin, y, inner, kProgressHeight);
        y += kProgressHeight + kGap;
    }
    if (notes_.isVisible()) {
        notes_.setBounds(kContentMargin, y, inner, kNotesHeight);
        y += kNotesHeight + kGap;
    }
    status().setBounds(kContentMargin, y, inner, kStatusHeight);
    return y + kStatusHeight + kBottom;
}

}  // namespace vmp::ui
