/*
 * Maps each error code the service answers with to a fixed German and English message. The table
 * is a function-local static built on the first call; later calls share it, and concurrent first
 * calls still build it only once. Callers get a reference into the table that stays valid for the
 * rest of the program. The text pointers point at string literals, so there is nothing to free. A
 * code missing from the table gets the texts of "internal_error" instead of an exception.
 */
#include "service/ErrorTexts.h"

#include <map>

namespace vmp::service {

const ErrorText& errorText(const std::string& code) {
    // std::less<> allows lookup without building a key string. A new error code needs an entry
    // here with both languages, or its callers show the generic internal error text.
    static const std::map<std::string, ErrorText, std::less<>> texts = {
        {"internal_error",
         {"Interner Fehler. Bitte später erneut versuchen.", "Internal error. Please try again later."}},
        {"not_found", {"Nicht gefunden.", "Not found."}},
        {"method_not_allowed", {"Diese Methode ist hier nicht erlaubt.", "This method is not allowed here."}},
        {"invalid_json",
         {"Die Anfrage ist kein gültiges JSON-Objekt.", "The request is not a valid JSON object."}},
        {"invalid_field",
         {"Ein Feld der Anfrage fehlt oder hat den falschen Typ.",
          "A field of the request is missing or has the wrong type."}},
        {"body_too_large", {"Die Anfrage ist zu groß.", "The request is too large."}},
        {"unauthorized", {"Bitte melde dich an.", "Please sign in."}},
        {"token_expired", {"Die Anmeldung ist abgelaufen.", "The sign-in has expired."}},
        {"invalid_token",
         {"Die Anmeldung ist nicht mehr gültig. Bitte melde dich erneut an.",
          "The sign-in is no longer valid. Please sign in again."}},
        {"token_reused",
         {"Die Anmeldung wurde aus Sicherheitsgründen beendet. Bitte melde dich erneut an.",
          "The sign-in was ended for security reasons. Please sign in again."}},
        {"invalid_credentials",
         {"E-Mail-Adresse oder Passwort ist falsch.", "Email address or password is wrong."}},
        {"mfa_required",
         {"Bitte gib den 6-stelligen Code aus deiner Authenticator-App ein.",
          "Please enter the 6-digit code from your authenticator app."}},
        {"mfa_invalid",
         {"Der Bestätigungscode ist falsch oder abgelaufen.",
          "The verification code is wrong or has expired."}},
        {"rate_limited",
         {"Zu viele Versuche. Bitte warte 15 Minuten.", "Too many attempts. Please wait 15 minutes."}},
        {"invalid_email",
         {"Bitte gib eine gültige E-Mail-Adresse ein.", "Please enter a valid email address."}},
        {"weak_password",
         {"Das Passwort muss mindestens 8 Zeichen lang sein.",
          "The password must be at least 8 characters long."}},
        {"email_taken",
         {"Für diese E-Mail-Adresse gibt es schon ein Konto.",
          "An account with this email address already exists."}},
        {"invalid_email_token",
         {"Der Bestätigungslink ist ungültig oder abgelaufen.",
          "The confirmation link is invalid or has expired."}},
        {"password_mismatch",
         {"Die beiden Passwörter stimmen nicht überein.", "The two passwords do not match."}},
        {"invalid_reset_token",
         {"Der Link ist ungültig, abgelaufen oder wurde schon benutzt.",
          "The link is invalid, has expired or was already used."}},
        {"app_login_unknown", {"Diese Browser-Anmeldung ist unbekannt.", "This browser sign-in is unknown."}},
        {"app_login_expired",
         {"Die Browser-Anmeldung ist abgelaufen. Bitte erneut starten.",
          "The browser sign-in has expired. Please start again."}},
        {"invalid_item", {"Art oder Name des Eintrags ist ungültig.", "The item's kind or name is invalid."}},
        {"version_conflict",
         {"Der Eintrag wurde inzwischen auf einem anderen Gerät geändert.",
          "The item has been changed on another device in the meantime."}},
        {"item_too_large",
         {"Der Eintrag ist zu groß für die Cloud-Sicherung.", "The item is too large for cloud backup."}},
        {"item_limit",
         {"Die Cloud-Sicherung ist voll: zu viele Einträge.", "Cloud backup is full: too many items."}},
        {"invalid_version", {"Ungültige Versionsnummer.", "Invalid version number."}},
        {"invalid_feedback",
         {"Das Feedback ist unvollständig oder zu lang.", "The feedback is incomplete or too long."}},
    };
    // The match is exact and case-sensitive, so "Not_Found" falls back.
    const auto found = texts.find(code);
    // at cannot throw, because "internal_error" is in the table; errorText("nope").english is
    // "Internal error. Please try again later."
    return found != texts.end() ? found->second : texts.at("internal_error");
}

}  // namespace vmp::service
