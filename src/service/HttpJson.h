#pragma once

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace vmp::service {

using Json = nlohmann::json;

// Thrown by request handlers; the server turns it into an error answer with
// the code's message in the request's language.
struct RequestError {
    int status;
    std::string code;
    Json extra = Json::object();  // further fields of the answer
};

// A member function of a group of routes as a request handler.
template <class Routes>
httplib::Server::Handler bound(Routes* routes,
                               void (Routes::*method)(const httplib::Request&, httplib::Response&)) {
    return [routes, method](const httplib::Request& request, httplib::Response& response) {
        (routes->*method)(request, response);
    };
}

// True when Accept-Language ranks English above German.
bool prefersEnglish(const httplib::Request& request);
void sendJson(httplib::Response& response, int status, const Json& body);
void sendError(const httplib::Request& request, httplib::Response& response, const RequestError& error);

// The request body as a JSON object; an empty body counts as {}.
Json readObject(const httplib::Request& request);
// Typed fields of a request object. A missing optional field gives fallback;
// a present field of the wrong type, or a missing required one, is refused.
std::string stringField(const Json& body, const char* key, size_t maxBytes,
                        std::optional<std::string> fallback = std::nullopt);
bool boolField(const Json& body, const char* key, std::optional<bool> fallback = std::nullopt);
long long intField(const Json& body, const char* key, std::optional<long long> fallback = std::nullopt);
// A query parameter as a non-negative integer.
long long intParameter(const httplib::Request& request, const char* key);

}  // namespace vmp::service
