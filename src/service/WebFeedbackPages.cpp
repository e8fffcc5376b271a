/*
 * Serves the anonymous feedback form and the review form, both saved as Feedback rows through one
 * store routine. A GET shows a form; a POST runs store, which fills a Feedback from the fields,
 * checks it, applies a per-address limit and writes it. On refusal the same form comes back with
 * the error code and 400; on success a thank-you page follows. A signed-in visitor's user id is
 * attached to the row, anonymous rows get none.
 */
#include "service/WebFeedbackPages.h"

#include "service/EmailAddress.h"
#include "service/FeedbackRoutes.h"

#include <charconv>

namespace vmp::service {
namespace {

constexpr const char* kFeedback = "/feedback";
constexpr const char* kReview = "/bewerten";
// Character limit handed to each form's message field.
constexpr int kMaxMessageCharacters = 4000;
// Anonymous forms cost a row each, so one client address gets a limited number.
constexpr int kMaxFeedbackPerWindow = 20;

// Ordered from five stars down to one.
const std::vector<std::pair<std::string, std::string_view>> kStars = {
    {"5", "★★★★★"}, {"4", "★★★★☆"}, {"3", "★★★☆☆"}, {"2", "★★☆☆☆"}, {"1", "★☆☆☆☆"}};

// Parses the whole text as a decimal int and returns -1 when it is not a number or has trailing
// characters: "4" gives 4, "4x" gives -1.
int rating(const std::string& text) {
    int value = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() ? value : -1;
}

}  // namespace

void WebFeedbackPages::registerOn(httplib::Server& server) {
    server.Get(kFeedback, sessions_.page([this](const auto&, auto& response, WebVisit& visit) {
        feedbackForm(visit, response);
    }));
    server.Post(kFeedback, sessions_.form([this](const auto& request, auto& response, WebVisit& visit) {
        std::string error;
        if (!store(request, visit, false, error)) return feedbackForm(visit, response, error);
        HtmlPage::sendConfirmation(visit, response, "Danke",
                                   "Danke für dein Feedback! Wir lesen jede Nachricht.");
    }));
    server.Get(kReview, sessions_.page([this](const auto&, auto& response, WebVisit& visit) {
        reviewForm(visit, response);
    }));
    server.Post(kReview, sessions_.form([this](const auto& request, auto& response, WebVisit& visit) {
        std::string error;
        if (!store(request, visit, true, error)) return reviewForm(visit, response, error);
        HtmlPage::sendConfirmation(visit, response, "Danke",
                                   "Danke für deine Bewertung! Sie erscheint, sobald wir sie geprüft haben.");
    }));
}

void WebFeedbackPages::feedbackForm(const WebVisit& visit, httplib::Response& response,
                                    const std::string& error) {
    auto ratings = kStars;
    // The feedback form allows "0" for no rating; the review form offers only 1 to 5.
    ratings.insert(ratings.begin(), {"0", "Bewertung: keine Angabe"});
    HtmlPage page(visit, "Feedback");
    page.section();
    if (!error.empty()) page.errorNotice(error);
    page.paragraph("Idee, Fehler oder Lob? Schreib uns – wir lesen jede Nachricht.")
        .form(kFeedback)
        .choice("kind", "Art",
                {{kFeedbackKinds[0], "Idee / Verbesserung"},
                 {kFeedbackKinds[1], "Fehler melden"},
                 {kFeedbackKinds[2], "Lob"},
                 {kFeedbackKinds[3], "Sonstiges"}})
        .choice("rating", "Bewertung", ratings)
        .textArea("message", "Nachricht", kMaxMessageCharacters)
        .paragraph("Bei Fehlern: Was hast du gemacht, was ist passiert?", "hint")
        .button("Feedback senden")
        .endForm()
        .link(kReview, "Bewertung schreiben");
    page.send(response, error.empty() ? 200 : 400);
}

void WebFeedbackPages::reviewForm(const WebVisit& visit, httplib::Response& response,
                                  const std::string& error) {
    HtmlPage page(visit, "Bewertung schreiben");
    page.section();
    if (!error.empty()) page.errorNotice(error);
    page.paragraph("Bewertungen werden vor der Veröffentlichung geprüft.", "hint")
        .form(kReview)
        .choice("rating", "Bewertung", kStars)
        .textArea("message", "Deine Bewertung", kMaxMessageCharacters)
        .button("Bewertung senden")
        .endForm();
    page.send(response, error.empty() ? 200 : 400);
}

bool WebFeedbackPages::store(const httplib::Request& request, const WebVisit& visit, bool review,
                             std::string& error) {
    Feedback feedback;
    // Reviews get a fixed kind, so a posted "kind" field is ignored for them.
    feedback.kind = review ? kReviewKind : request.get_param_value("kind");
    feedback.message = trimmed(request.get_param_value("message"));
    feedback.rating = rating(request.get_param_value("rating"));
    feedback.osInfo = "Website";
    feedback.created = unixNow();
    try {
        // A "0" rating, the feedback form's "no rating", is refused for a review.
        if (review && feedback.rating == 0) throw RequestError{400, "invalid_feedback"};
        checkFeedback(feedback, review);
        // Limited by client address, and only after the content checks passed.
        accounts_.limitAttempts({"feedback:" + request.remote_addr}, kMaxFeedbackPerWindow);
    } catch (const RequestError& refused) {
        // Only the code is kept; the redisplayed form always answers 400 whatever status the
        // refusal had.
        error = refused.code;
        return false;
    }
    // Only signed-in visits link the row to a user.
    context_.store.addFeedback(visit.signedIn() ? std::optional<long long>(visit.userId) : std::nullopt,
                               feedback);
    return true;
}

}  // namespace vmp::service
