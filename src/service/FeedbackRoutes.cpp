/*
 * Accepts feedback from a signed-in user at POST /api/v1/feedback. It reads the kind, message,
 * rating and optional app and system details from the JSON body, checks them with checkFeedback
 * and stores them under the session's user. checkFeedback is also used for reviews, which accept
 * only kReviewKind.
 */
#include "service/FeedbackRoutes.h"

#include <algorithm>

namespace vmp::service {
namespace {

constexpr size_t kMaxInfoBytes = 200;

}  // namespace

void checkFeedback(const Feedback& feedback, bool review) {
    // In review mode only "review" passes; otherwise the kind must be one of the four in
    // kFeedbackKinds, so "review" sent here fails.
    const bool knownKind = review ? feedback.kind == kReviewKind
                                  : std::find_if(kFeedbackKinds.begin(), kFeedbackKinds.end(),
                                                 [&](const char* kind) { return feedback.kind == kind; }) !=
                                        kFeedbackKinds.end();
    if (!knownKind || feedback.message.empty() || feedback.message.size() > kMaxFeedbackBytes ||
        feedback.rating < 0 || feedback.rating > 5)
        throw RequestError{400, "invalid_feedback"};
}

void FeedbackRoutes::registerOn(httplib::Server& server) {
    server.Post("/api/v1/feedback", [this](const httplib::Request& request, httplib::Response& response) {
        send(request, response);
    });
}

void FeedbackRoutes::send(const httplib::Request& request, httplib::Response& response) {
    // The session is looked up before the body is read, and its user id is what the feedback is
    // stored under.
    const SessionRef session = sessions_.require(request);
    const Json body = readObject(request);
    Feedback feedback;
    feedback.kind = stringField(body, "kind", kMaxInfoBytes);
    feedback.message = stringField(body, "message", kMaxFeedbackBytes);
    const long long rating = intField(body, "rating", 0);
    // Checked before the cast to int, so a rating such as 4294967297 cannot wrap into the range.
    if (rating < 0 || rating > 5) throw RequestError{400, "invalid_feedback"};
    feedback.rating = static_cast<int>(rating);
    feedback.appVersion = stringField(body, "app_version", kMaxInfoBytes, "");
    feedback.osInfo = stringField(body, "os_info", kMaxInfoBytes, "");
    feedback.created = unixNow();
    // The kind and an empty message are checked only here; stringField already bounded their
    // lengths.
    checkFeedback(feedback, false);
    context_.store.addFeedback(session.userId, feedback);
    // 201 with {"stored": true} once the store has taken it.
    sendJson(response, 201, {{"stored", true}});
}

}  // namespace vmp::service
