/*
 * A section of the account page holding the cloud-backup switch and a manual sync button. update
 * reads the sign-in and sync state, shows the controls only while signed in and picks one status
 * line. A switch click sends the new setting through AccountManager; once switching on succeeds, a
 * sync starts. Replies arrive later through callbacks that hold a SafePointer, so a section
 * destroyed in the meantime ignores them.
 */
#include "ui/pages/CloudSection.h"

#include "account/ServiceClient.h"
#include "i18n/Utf8.h"

namespace vmp::ui {
namespace {

constexpr int kSwitchWidth = 320;

}  // namespace

CloudSection::CloudSection(AccountManager& account, CloudSync& cloudSync)
    : AccountPageSection(
          "Cloud-Sicherung",
          utf8("Sichert Einstellungen, Presets und Mikrofonprofile verschlüsselt und gleicht sie "
               "zwischen deinen PCs ab. Aufnahmen und Mikrofonsignal werden nie hochgeladen.")),
      account_(account),
      cloudSync_(cloudSync),
      switch_("Cloud-Sicherung einschalten"),
      sync_("Jetzt abgleichen") {
    switch_.onClick = [this] { switchClicked(); };
    sync_.onClick = [this] { syncNow(); };
    // Added hidden; update shows them only while signed in.
    addChildComponent(switch_);
    addChildComponent(sync_);
}

void CloudSection::update() {
    const bool signedIn = account_.isSignedIn();
    switch_.setVisible(signedIn);
    sync_.setVisible(signedIn);
    // Set without notification, so mirroring the account's state does not fire switchClicked.
    switch_.setToggleState(account_.cloudSyncOn(), juce::dontSendNotification);
    // The first matching case wins; when signed in with sync on but no status text yet, the
    // current status line is left as it is.
    if (!signedIn)
        status().show(utf8("Nach der Anmeldung verfügbar."), Tone::Dim);
    else if (!cloudSync_.isEnabled())
        status().show("Ausgeschaltet. Einschalten, um Presets und Profile zu sichern.", Tone::Dim);
    else if (cloudSync_.statusText().isNotEmpty())
        showSyncText(cloudSync_.statusText(), false);
}

void CloudSection::switchClicked() {
    const bool on = switch_.getToggleState();
    // on is captured now because the toggle can change again before the reply arrives.
    account_.setCloudSync(on, [section = SafePointer<CloudSection>(this), on](const HttpResponse& response) {
        if (section != nullptr) section->switched(on, response);
    });
}

void CloudSection::switched(bool on, const HttpResponse& response) {
    if (!response.succeeded()) {
        // A failed request puts the toggle back where it was before the click, again without
        // firing onClick.
        switch_.setToggleState(!on, juce::dontSendNotification);
        showAfterUpdate(errorMessage(response), Tone::Bad);
        return;
    }
    if (!on) {
        showAfterUpdate(
            utf8("Cloud-Sicherung ausgeschaltet. Bereits gesicherte Daten kannst du in deinem Konto "
                 "auf der Website löschen."),
            Tone::Good);
        return;
    }
    showAfterUpdate("Cloud-Sicherung eingeschaltet.", Tone::Good);
    // Turning the backup on starts a sync at once, and its summary goes through showAfterUpdate
    // like the confirmation.
    cloudSync_.syncNow([section = SafePointer<CloudSection>(this)](const juce::String& text) {
        if (section != nullptr) section->showSyncText(text, true);
    });
}

void CloudSection::syncNow() {
    status().show(utf8("Abgleich läuft …"), Tone::Dim);
    cloudSync_.syncNow([section = SafePointer<CloudSection>(this)](const juce::String& text) {
        if (section != nullptr) section->showSyncText(text, false);
    });
}

// A run's summary reads as a failure when it says so ("Abgleich fehlgeschlagen: …").
void CloudSection::showSyncText(const juce::String& text, bool afterUpdate) {
    // Any text containing "fehl" is shown as bad; everything else is shown as good.
    const Tone tone = text.contains("fehl") ? Tone::Bad : Tone::Good;
    if (afterUpdate)
        showAfterUpdate(text, tone);
    else
        status().show(text, tone);
}

int CloudSection::layOut(int width) {
    int y = contentTop();
    if (switch_.isVisible()) {
        // The button row takes space only while visible, so a signed-out section shrinks to its
        // status line.
        placeRow({{&switch_, kSwitchWidth}, {&sync_, 180}}, kContentMargin, y, kButtonHeight);
        y += kButtonHeight + kGap;
    }
    status().setBounds(kContentMargin, y, width - 2 * kContentMargin, kStatusHeight);
    return y + kStatusHeight + kBottom;
}

}  // namespace vmp::ui
