/*
 * Connects HTTP requests to JSON. Handlers read the body with readObject, take typed fields from
 * it and answer with sendJson. sendError turns a RequestError into a JSON answer whose message
 * follows Accept-Language. Every field reader refuses bad input by throwing the shared
 * invalid_field error.
 */
#include "service/HttpJson.h"

#include "service/ErrorTexts.h"

#include <charconv>
#include <sstream>

namespace vmp::service {
namespace {

// throw copies this value, so each refused field answers 400 with code invalid_field.
const RequestError kInvalidField{400, "invalid_field"};

// The quality of the first Accept-Language entry whose tag starts with
// language, or -1 when there is none.
double languageQuality(const std::string& header, const std::string& language) {
    std::stringstream entries(header);
    std::string entry;
    while (std::getline(entries, entry, ',')) {
        entry.erase(0, entry.find_first_not_of(' '));
        const std::string tag = entry.substr(0, entry.find(';'));
        // Matches the whole primary tag: for "en", both "en" and "en-GB" count but "enx" does not.
        // With "de-DE,de;q=0.9,en;q=0.8", en gives 0.8 and de gives 1.0.
        if (tag.compare(0, language.size(), language) != 0) continue;
        if (tag.size() > language.size() && tag[language.size()] != '-') continue;
        const auto q = entry.find(";q=");
        if (q == std::string::npos) return 1.0;
        try {
            return std::stod(entry.substr(q + 3));
        } catch (const std::exception&) {
            // An unreadable quality counts as 0, the same as a refusal.
            return 0.0;
        }
    }
    return -1.0;
}

const Json& member(const Json& body, const char* key) {
    // Absent keys yield this null, so callers treat a missing key and an explicit null alike.
    static const Json missing;
    const auto found = body.find(key);
    return found != body.end() ? *found : missing;
}

}  // namespace

bool prefersEnglish(const httplib::Request& request) {
    const std::string header = request.get_header_value("Accept-Language");
    const double english = languageQuality(header, "en");
    // A quality of 0 is a refusal. A tie, or an empty header where both sides are -1, leaves
    // German.
    return english > 0.0 && english > languageQuality(header, "de");
}

void sendJson(httplib::Response& response, int status, const Json& body) {
    response.status = status;
    response.set_content(body.dump(), "application/json; charset=utf-8");
}

void sendError(const httplib::Request& request, httplib::Response& response, const RequestError& error) {
    const auto& text = errorText(error.code);
    Json body = error.extra;
    // code and message are written after extra, so they replace any fields of the same name in it.
    body["code"] = error.code;
    body["message"] = prefersEnglish(request) ? text.english : text.german;
    sendJson(response, error.status, body);
}

Json readObject(const httplib::Request& request) {
    if (request.body.empty()) return Json::object();
    // Without exceptions, bad JSON parses to a discarded value. That value fails is_object, just
    // as a top-level array or string does.
    Json body = Json::parse(request.body, nullptr, false);
    if (!body.is_object()) throw RequestError{400, "invalid_json"};
    return body;
}

std::string stringField(const Json& body, const char* key, size_t maxBytes,
                        std::optional<std::string> fallback) {
    const Json& value = member(body, key);
    if (value.is_null() && fallback) return *fallback;
    if (!value.is_string() || value.get_ref<const std::string&>().size() > maxBytes) throw kInvalidField;
    return value.get<std::string>();
}

bool boolField(const Json& body, const char* key, std::optional<bool> fallback) {
    const Json& value = member(body, key);
    if (value.is_null() && fallback) return *fallback;
    if (!value.is_boolean()) throw kInvalidField;
    return value.get<bool>();
}

long long intField(const Json& body, const char* key, std::optional<long long> fallback) {
    const Json& value = member(body, key);
    if (value.is_null() && fallback) return *fallback;
    if (!value.is_number_integer()) throw kInvalidField;
    return value.get<long long>();
}

long long intParameter(const httplib::Request& request, const char* key) {
    const std::string text = request.get_param_value(key);
    long long value = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars takes no sign and no spaces. So "12" passes, while "+12", " 12", "12a", "-3", an
    // absent parameter and an overflowing number are all refused.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 0)
        throw kInvalidField;
    return value;
}

}  // namespace vmp::service
