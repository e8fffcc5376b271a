/*
 * Translates the website's German texts into English by exact lookup in one fixed table. The
 * German text serves as both the key and the German page text, so adding a page text means adding
 * a row here. German pages get their argument back unchanged. English pages get the matching row,
 * or the German text when no row matches.
 */
#include "service/WebText.h"

#include <map>

namespace vmp::service {

// The result is either a view of a string literal in the table, which lives for the whole program,
// or the caller's own view, which lives only as long as the caller's string.
std::string_view webText(std::string_view german, bool english) {
    // Built once, on the first call from any caller, because a function-local static is
    // initialised once even with threads. Keys are compared by content, so the caller's text need
    // not be the same literal, but it must match byte for byte. That includes umlauts, the en
    // dash, the ellipsis and every space. Adjacent literals are joined, so "…mit deinem " "Konto "
    // "angemeldet." is one key with single spaces. "Gesicherte Daten löschen …" and "Gesicherte
    // Daten löschen" are two separate rows. If a key appeared twice, the map would keep only the
    // first row.
    static const std::map<std::string_view, std::string_view> rows = {
        {"Konto", "Account"},
        {"Feedback", "Feedback"},
        {"Anmelden", "Sign in"},
        {"Abmelden", "Sign out"},
        {"E-Mail-Adresse", "Email address"},
        {"Passwort", "Password"},
        {"Bestätigungscode (2FA), nur wenn eingerichtet", "Verification code (2FA), only if set up"},
        {"Passwort vergessen?", "Forgot password?"},
        {"Noch kein Konto? Konto erstellen", "No account yet? Create one"},
        {"Schon ein Konto? Anmelden", "Already have an account? Sign in"},
        {"Zum Konto", "Go to your account"},
        {"Das hat nicht geklappt", "That did not work"},
        {"Formular abgelaufen", "Form expired"},
        {"Das Formular ist abgelaufen oder kam nicht von dieser Seite. Bitte lade die Seite neu.",
         "The form has expired or did not come from this site. Please reload the page."},
        // Browser sign-in of the program
        {"Anmeldung im Programm", "Sign in to the program"},
        {"Gib den Code ein, den das Programm anzeigt, und bestätige. Danach ist das Programm mit deinem "
         "Konto "
         "angemeldet.",
         "Enter the code the program shows and confirm. The program is then signed in to your account."},
        {"Angemeldet als", "Signed in as"},
        {"Code aus dem Programm", "Code from the program"},
        {"Anmeldung bestätigen", "Confirm sign-in"},
        {"Das Programm ist jetzt angemeldet. Du kannst dieses Fenster schließen.",
         "The program is now signed in. You can close this window."},
        {"Dieser Code ist unbekannt oder abgelaufen. Bitte starte die Anmeldung im Programm neu.",
         "This code is unknown or has expired. Please start the sign-in in the program again."},
        {"Anderen Code eingeben", "Enter another code"},
        // Account
        {"Dein Konto", "Your account"},
        {"Bitte bestätige deine E-Mail-Adresse (Link in deinem Postfach).",
         "Please confirm your email address (link in your inbox)."},
        {"Cloud-Sicherung", "Cloud backup"},
        {"Die Cloud-Sicherung ist eingeschaltet.", "Cloud backup is on."},
        {"Die Cloud-Sicherung ist ausgeschaltet.", "Cloud backup is off."},
        {"Cloud-Sicherung einschalten", "Turn on cloud backup"},
        {"Cloud-Sicherung ausschalten", "Turn off cloud backup"},
        {"Cloud-Sicherung eingeschaltet.", "Cloud backup turned on."},
        {"Cloud-Sicherung ausgeschaltet.", "Cloud backup turned off."},
        {"Gesicherte Daten löschen entfernt alle Einstellungen, Presets und Mikrofonprofile aus der Cloud. "
         "Die "
         "Daten auf deinen PCs bleiben erhalten.",
         "Deleting backed-up data removes all settings, presets and microphone profiles from the cloud. The "
         "data on your PCs stays."},
        {"Gesicherte Daten löschen …", "Delete backed-up data …"},
        {"Gesicherte Daten löschen", "Delete backed-up data"},
        {"Alle in der Cloud gesicherten Einstellungen, Presets und Mikrofonprofile werden endgültig "
         "gelöscht. "
         "Die Daten auf deinen PCs bleiben erhalten.",
         "All settings, presets and microphone profiles backed up in the cloud will be deleted for good. The "
         "data on your PCs stays."},
        {"Endgültig löschen", "Delete for good"},
        {"Abbrechen", "Cancel"},
        {"Deine gesicherten Daten sind gelöscht.", "Your backed-up data is deleted."},
        {"Zwei-Faktor-Anmeldung", "Two-factor sign-in"},
        {"Schütze dein Konto zusätzlich mit Codes aus einer Authenticator-App.",
         "Protect your account further with codes from an authenticator app."},
        {"Zwei-Faktor-Anmeldung einrichten", "Set up two-factor sign-in"},
        {"Die Zwei-Faktor-Anmeldung ist eingeschaltet.", "Two-factor sign-in is on."},
        {"Die Zwei-Faktor-Anmeldung ist ausgeschaltet.", "Two-factor sign-in is off."},
        {"Aktueller Code zum Ausschalten", "Current code to turn it off"},
        {"Zwei-Faktor-Anmeldung ausschalten", "Turn off two-factor sign-in"},
        {"Füge in deiner Authenticator-App ein Konto mit diesem Schlüssel hinzu (oder öffne den Link auf dem "
         "Gerät mit der App). Gib dann den angezeigten 6-stelligen Code ein.",
         "Add an account with this key in your authenticator app (or open the link on the device with the "
         "app). Then enter the 6-digit code it shows."},
        {"Schlüssel", "Key"},
        {"Link für Authenticator-Apps", "Link for authenticator apps"},
        {"6-stelliger Code", "6-digit code"},
        {"Einschalten", "Turn on"},
        // Sign-up and passwords
        {"Konto erstellen", "Create account"},
        {"Mit einem Konto sicherst du Einstellungen, Presets und Mikrofonprofile und gleichst sie zwischen "
         "deinen PCs ab.",
         "With an account you back up settings, presets and microphone profiles and keep them the same on "
         "all "
         "your PCs."},
        {"Passwort (mindestens 8 Zeichen)", "Password (at least 8 characters)"},
        {"Passwort wiederholen", "Repeat password"},
        {"Fast geschafft", "Almost done"},
        {"Wir haben dir eine E-Mail geschickt. Bitte bestätige deine Adresse über den Link darin.",
         "We have sent you an email. Please confirm your address with the link in it."},
        {"E-Mail-Adresse bestätigen", "Confirm email address"},
        {"Deine E-Mail-Adresse ist bestätigt.", "Your email address is confirmed."},
        {"Passwort vergessen", "Forgot password"},
        {"Gib die E-Mail-Adresse deines Kontos ein. Wir schicken dir einen Link, mit dem du ein neues "
         "Passwort "
         "festlegst.",
         "Enter your account's email address. We will send you a link to set a new password."},
        {"Link senden", "Send link"},
        {"Wenn es für diese Adresse ein Konto gibt, haben wir dir einen Link geschickt. Er gilt eine Stunde.",
         "If there is an account for this address, we have sent you a link. It works for one hour."},
        {"Neues Passwort", "New password"},
        {"Passwort speichern", "Save password"},
        {"Dein Passwort ist geändert. Alle Anmeldungen wurden beendet – bitte melde dich neu an.",
         "Your password is changed. All sign-ins were ended – please sign in again."},
        // Feedback and reviews
        {"Idee, Fehler oder Lob? Schreib uns – wir lesen jede Nachricht.",
         "An idea, a bug or praise? Write to us – we read every message."},
        {"Art", "Kind"},
        {"Idee / Verbesserung", "Idea / improvement"},
        {"Fehler melden", "Report a bug"},
        {"Lob", "Praise"},
        {"Sonstiges", "Other"},
        {"Bewertung", "Rating"},
        {"Bewertung: keine Angabe", "Rating: not given"},
        {"Nachricht", "Message"},
        {"Bei Fehlern: Was hast du gemacht, was ist passiert?", "For bugs: what did you do, what happened?"},
        {"Feedback senden", "Send feedback"},
        {"Bewertung schreiben", "Write a review"},
        {"Bewertungen werden vor der Veröffentlichung geprüft.",
         "Reviews are checked before they are published."},
        {"Deine Bewertung", "Your review"},
        {"Bewertung senden", "Send review"},
        {"Danke", "Thank you"},
        {"Danke für dein Feedback! Wir lesen jede Nachricht.",
         "Thanks for your feedback! We read every message."},
        {"Danke für deine Bewertung! Sie erscheint, sobald wir sie geprüft haben.",
         "Thanks for your review! It appears once we have checked it."},
    };
    // The table is built before this line runs, so even a German-only caller builds it once on its
    // first call.
    if (!english) return german;
    // A logarithmic search over the sorted keys. For example, "Passwort" finds "Password", but
    // "Passwort " with a trailing space finds nothing.
    const auto found = rows.find(german);
    // A missing row shows German on an English page instead of failing, so a new text without a
    // row stays readable.
    return found != rows.end() ? found->second : german;
}

}  // namespace vmp::service
