#pragma once

#include "service/Sessions.h"

#include <array>

namespace vmp::service {

// The kinds of feedback the program and the website send.
inline constexpr std::array<const char*, 4> kFeedbackKinds = {"idea", "bug", "praise", "other"};
// Reviews come from the website and are checked before they are published.
inline constexpr const char* kReviewKind = "review";
// 4000 characters of up to four bytes each.
inline constexpr size_t kMaxFeedbackBytes = 16000;

// Throws 400 "invalid_feedback" unless the feedback is of one of the kinds
// (or a review when review is set), has a message and a rating of 0 to 5.
void checkFeedback(const Feedback& feedback, bool review);

// Feedback sent from the program by a signed-in user.
class FeedbackRoutes {
  public:
    FeedbackRoutes(ServiceContext& context, Sessions& sessions) : context_(context), sessions_(sessions) {}
    void registerOn(httplib::Server& server);

  private:
    void send(const httplib::Request& request, httplib::Response& response);

    ServiceContext& context_;
    Sessions& sessions_;
};

}  // namespace vmp::service
