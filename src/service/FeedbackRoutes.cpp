#include "service/FeedbackRoutes.h"

#include <algorithm>
#include <array>

namespace vmp::service {
namespace {

constexpr std::array<const char*, 4> kKinds = {"idea", "bug", "praise", "other"};
// 4000 characters of up to four bytes each.
constexpr size_t kMaxMessageBytes = 16000;
constexpr size_t kMaxInfoBytes = 200;

}  // namespace

void FeedbackRoutes::registerOn(httplib::Server& server) {
    server.Post("/api/v1/feedback", [this](const httplib::Request& request, httplib::Response& response) {
        send(request, response);
    });
}

void FeedbackRoutes::send(const httplib::Request& request, httplib::Response& response) {
    const SessionRef session = sessions_.require(request);
    const Json body = readObject(request);
    Feedback feedback;
    feedback.kind = stringField(body, "kind", kMaxInfoBytes);
    feedback.message = stringField(body, "message", kMaxMessageBytes);
    const long long rating = intField(body, "rating", 0);
    feedback.appVersion = stringField(body, "app_version", kMaxInfoBytes, "");
    feedback.osInfo = stringField(body, "os_info", kMaxInfoBytes, "");
    feedback.created = unixNow();
    const bool knownKind = std::find(kKinds.begin(), kKinds.end(), feedback.kind) != kKinds.end();
    if (!knownKind || feedback.message.empty() || rating < 0 || rating > 5)
        throw RequestError{400, "invalid_feedback"};
    feedback.rating = static_cast<int>(rating);
    context_.store.addFeedback(session.userId, feedback);
    sendJson(response, 201, {{"stored", true}});
}

}  // namespace vmp::service
