/*
 * Builds the feedback form (a kind choice, an optional star rating and a message) and sends it
 * through the account manager. send first checks the trimmed message length, then sign-in: without
 * an account the website's form is opened instead, otherwise the send button stays disabled until
 * sent receives the service's reply. A successful reply clears the message and rating, while a
 * failed one keeps them for another try. layOut stacks the combos, the message, the buttons with
 * their hint and the status row, and returns the height used.
 */
#include "ui/pages/FeedbackSection.h"

#include <array>

#include "account/ServiceClient.h"
#include "i18n/Utf8.h"

namespace vmp::ui {
namespace {

// The service's names for the kinds, in the same order as the items added to kind_, so
// feedbackKind can index this by the combo's position.
constexpr std::array<const char*, 4> kKinds{"idea", "bug", "praise", "other"};
constexpr int kStars = 5;
constexpr int kComboHeight = 30;
constexpr int kMessageHeight = 90;
// Id of the "no rating" entry; the star entries follow with ids 2 to 6, so an entry's item index
// equals its star count.
constexpr int kNoRatingId = 1;

// k filled stars followed by the empty ones.
juce::String starsText(int filled) {
    // With kStars at 5, starsText(3) gives three filled stars followed by two empty ones; the
    // constructor only passes 1 to 5.
    return juce::String::repeatedString(utf8("★"), filled) +
           juce::String::repeatedString(utf8("☆"), kStars - filled);
}

}  // namespace

juce::String feedbackKind(int position) {
    // jlimit makes -1 (nothing selected) map to the first kind and any position past the end map
    // to the last one.
    return kKinds[static_cast<std::size_t>(juce::jlimit(0, static_cast<int>(kKinds.size()) - 1, position))];
}

FeedbackSection::FeedbackSection(AccountManager& account)
    : AccountPageSection("Feedback", utf8("Idee, Fehler oder Lob? Schreib uns – wir lesen jede Nachricht.")),
      account_(account),
      message_(utf8("Was können wir besser machen? Bei Fehlern: Was hast du gemacht, was ist passiert?")),
      send_("Feedback senden"),
      review_("Bewertung schreiben"),
      reviewHint_(makeFlushHint(utf8(
          "Öffnet die Bewertungsseite im Browser. Bewertungen werden vor der Veröffentlichung geprüft."))) {
    // Item ids start at 1, so the position read in send is always the id minus one.
    kind_.addItemList({"Idee / Verbesserung", "Fehler melden", "Lob", "Sonstiges"}, 1);
    kind_.setSelectedId(1, juce::dontSendNotification);
    rating_.addItem("Bewertung: keine Angabe", kNoRatingId);
    for (int k = 1; k <= kStars; ++k) rating_.addItem(starsText(k), kNoRatingId + k);
    rating_.setSelectedId(kNoRatingId, juce::dontSendNotification);
    message_.setMultiLine(true, true);
    message_.setReturnKeyStartsNewLine(true);
    // Caps typed input at kMaxMessageLength characters; the minimum length is only checked when
    // sending.
    message_.setInputRestrictions(kMaxMessageLength);
    send_.onClick = [this] { send(); };
    review_.onClick = [this] { account_.openWebsite("/bewerten"); };
    for (juce::Component* child : std::initializer_list<juce::Component*>{&kind_, &rating_, &message_, &send_,
                                                                          &review_, reviewHint_.get()})
        addAndMakeVisible(*child);
}

void FeedbackSection::send() {
    // Trimmed, so a message of spaces alone is measured as empty against kMinMessageLength.
    const juce::String message = message_.getText().trim();
    if (message.length() < kMinMessageLength) {
        status().show("Bitte schreib ein paar Worte.", Tone::Bad);
        return;
    }
    // Sign-in is checked after the length, so a too-short message is reported even when signed
    // out.
    if (!account_.isSignedIn()) {
        account_.openWebsite("/feedback");
        status().show(utf8("Ohne Anmeldung geht es über die Website – sie wurde im Browser geöffnet."),
                      Tone::Dim);
        return;
    }
    // Disabled so a second click cannot send the same message again while the request is pending;
    // sent enables it again on both outcomes.
    send_.setEnabled(false);
    status().show(utf8("Wird gesendet …"), Tone::Dim);
    // The first rating entry is "none" (0), the others one to five stars.
    account_.sendFeedback(feedbackKind(kind_.getSelectedItemIndex()), message, rating_.getSelectedItemIndex(),
                          [section = SafePointer<FeedbackSection>(this)](const HttpResponse& response) {
                              // The SafePointer turns null if the section is destroyed before the
                              // reply arrives, and the reply is then dropped.
                              if (section != nullptr) section->sent(response);
                          });
}

void FeedbackSection::sent(const HttpResponse& response) {
    send_.setEnabled(true);
    if (!response.succeeded()) {
        // The message and rating stay as they were, so the user can send again unchanged.
        showAfterUpdate(errorMessage(response), Tone::Bad);
        return;
    }
    message_.clear();
    // dontSendNotification resets the rating without running any change handler.
    rating_.setSelectedId(kNoRatingId, juce::dontSendNotification);
    showAfterUpdate(utf8("Danke für dein Feedback! Wir lesen jede Nachricht."), Tone::Good);
}

int FeedbackSection::layOut(int width) {
    const int inner = width - 2 * kContentMargin;
    int y = contentTop();
    placeRow({{&kind_, 260}, {&rating_, 260}}, kContentMargin, y, kComboHeight);
    y += kComboHeight + kGap;
    message_.setBounds(kContentMargin, y, inner, kMessageHeight);
    y += kMessageHeight + kGap;
    const int x = placeRow({{&send_, 180}, {&review_, 200}}, kContentMargin, y, kButtonHeight);
    // The hint takes the width from the x that placeRow returns after the two buttons to the right
    // margin, clamped to zero when the buttons already fill the row.
    reviewHint_->setBounds(x + kGap, y, juce::jmax(0, kContentMargin + inner - x - kGap), kButtonHeight);
    y += kButtonHeight + kGap;
    status().setBounds(kContentMargin, y, inner, kStatusHeight);
    // Total height: the status row plus the bottom margin below it.
    return y + kStatusHeight + kBottom;
}

}  // namespace vmp::ui
