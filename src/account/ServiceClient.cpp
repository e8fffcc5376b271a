/*
 * Builds and sends single JSON requests to the account web service, and turns their outcome into
 * text for the user. baseUrl finds the service root in the settings. performRequest refuses any
 * address that isSafeServiceUrl rejects before it opens a stream, adds the headers from
 * requestHeaders, attaches a body only for methods other than GET and DELETE, and packs the status
 * and the parsed body into an HttpResponse. errorMessage and errorCode then read that response and
 * treat status 0 as no connection.
 */
#include "account/ServiceClient.h"

#include "i18n/Translation.h"
#include "i18n/Utf8.h"
#include "state/ApplicationVersion.h"

namespace vmp {
namespace {

// Only these spellings of this machine: "http://localhost.example.org" must
// not pass for it.
bool isLoopbackHttp(const juce::String& url) {
    for (const char* host : {"http://localhost", "http://127.0.0.1"}) {
        if (!url.startsWith(host)) continue;
        const juce::String rest = url.substring(juce::String(host).length());
        if (rest.isEmpty() || rest.startsWithChar(':') || rest.startsWithChar('/')) return true;
    }
    return false;
}

bool sendsBody(const juce::String& method) {
    return method != "GET" && method != "DELETE";
}

juce::String requestHeaders(const juce::String& method, const juce::String& token) {
    juce::String headers = "Accept: application/json\r\nUser-Agent: VelmoraPro/" +
                           juce::String(kApplicationVersion) + "\r\n";
    // The service then words its messages in the interface's language.
    if (isEnglish()) headers << "Accept-Language: en\r\n";
    if (token.isNotEmpty()) headers << "Authorization: Bearer " << token << "\r\n";
    if (sendsBody(method)) headers << "Content-Type: application/json\r\n";
    return headers;
}

}  // namespace

juce::String baseUrl(juce::PropertySet& settings) {
    juce::String url = settings.getValue("serverUrl").trim();
    if (url.isEmpty()) url = kDefaultServiceUrl;
    while (url.endsWithChar('/')) url = url.dropLastCharacters(1);
    return url;
}

bool isSafeServiceUrl(const juce::String& url) {
    return url.startsWith("https://") || isLoopbackHttp(url);
}

HttpResponse performRequest(const juce::String& method, const juce::String& url, const juce::var& body,
                            const juce::String& token, int timeoutMs) {
    if (!isSafeServiceUrl(url)) return {0, {}, "unsichere Serveradresse"};
    juce::URL address = juce::URL::createWithoutParsing(url);
    // A void body is still sent as "{}", so a PUT or POST never goes out with an empty body.
    if (sendsBody(method)) address = address.withPOSTData(body.isVoid() ? juce::String("{}") : oneLineJson(body));
    juce::WebInputStream stream(address, sendsBody(method));
    // Redirects are not followed, so an answer cannot move the request to an address that
    // isSafeServiceUrl never checked.
    stream.withExtraHeaders(requestHeaders(method, token))
        .withCustomRequestCommand(method)
        .withConnectionTimeout(timeoutMs)
        .withNumRedirectsToFollow(0);
    // The libcurl back end reports a refused connection only through a status of 0.
    stream.connect(nullptr);
    HttpResponse response;
    response.status = stream.getStatusCode();
    // A failed connection keeps only the reason text; errorMessage later adds it in parentheses.
    if (response.status == 0) return {0, {}, "Verbindung fehlgeschlagen"};
    const juce::String text = stream.readEntireStreamAsString();
    // Only a non-empty body is parsed, so json stays void for an answer without content.
    if (text.isNotEmpty()) response.json = parseJson(text);
    return response;
}

juce::String errorMessage(const HttpResponse& response) {
    if (response.status == 0) {
        juce::String text = utf8("Keine Verbindung zum Server. Prüfe deine Internetverbindung.");
        if (response.error.isNotEmpty()) text << " (" << response.error << ")";
        return text;
    }
    const juce::String message = response.json.getProperty("message", {}).toString();
    // The service's own text is used only when the body is an object with a non-empty "message".
    // Otherwise an answer below 500 becomes for example "Fehler 404", and any 5xx answer gets the
    // retry hint.
    if (response.json.isObject() && message.isNotEmpty()) return message;
    if (response.status < 500) return "Fehler " + juce::String(response.status);
    return utf8("Der Server ist gerade nicht erreichbar. Bitte später erneut versuchen.");
}

juce::String errorCode(const HttpResponse& response) {
    if (response.status == 0) return "offline";
    return response.json.getProperty("code", {}).toString();
}

juce::String formatServiceDate(juce::int64 unixSeconds) {
    // juce::Time takes milliseconds, hence the factor 1000; the text is formatted in local time.
    return juce::Time(unixSeconds * 1000).formatted("%d.%m.%Y %H:%M");
}

}  // namespace vmp
