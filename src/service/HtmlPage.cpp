/*
 * Builds one HTML page as a string. The constructor starts the body with the translated title as a
 * heading, and each builder method appends escaped markup to body_ and returns the page for
 * chaining. send wraps the body in the shared head, style and navigation and writes it to the
 * response. Key texts go through translated, which picks the language from the visit. The page
 * holds the visit by reference, so the visit must outlive it. send closes an open section but not
 * an open form, so each form needs endForm before send.
 */
#include "service/HtmlPage.h"

#include "service/ErrorTexts.h"
#include "service/WebText.h"

namespace vmp::service {
namespace {

// Sent inline in every page's head. The policy in send allows inline styles but no style files, so
// all styling lives here.
constexpr const char* kStyle =
    "*{box-sizing:border-box}"
    "body{margin:0;font:16px/1.5 system-ui,'Segoe UI',Roboto,'DejaVu Sans',sans-serif;background:#f2f3f7;"
    "color:#1d2230}"
    "header{background:#1d2230;color:#fff;padding:.75rem 1rem;display:flex;flex-wrap:wrap;gap:.5rem 1rem;"
    "align-items:center;justify-content:space-between}"
    "header a{color:#fff;text-decoration:none}header nav{display:flex;gap:1rem}header nav a{opacity:.85}"
    "header nav a:hover{opacity:1;text-decoration:underline}.brand{font-weight:700;font-size:1.15rem}"
    "main{max-width:34rem;margin:1.5rem auto;padding:0 1rem}h1{font-size:1.5rem;margin:0 0 1rem}"
    "section{background:#fff;border-radius:10px;padding:1.1rem 1.25rem;margin-bottom:1rem;"
    "box-shadow:0 1px 3px rgba(0,0,0,.08)}h2{font-size:1.1rem;margin:0 0 .5rem}p{margin:.4rem 0}"
    "label{display:block;font-weight:600;margin:.8rem 0 .25rem}"
    "input:not([type=hidden]),select,textarea{width:100%;padding:.55rem .65rem;border:1px solid #b6bccb;"
    "border-radius:6px;font:inherit;background:#fff;color:inherit}textarea{min-height:8rem;resize:vertical}"
    "button{margin:1rem .5rem 0 0;padding:.6rem 1.1rem;border:0;border-radius:6px;background:#3b5bdb;"
    "color:#fff;font:inherit;font-weight:600;cursor:pointer}button:hover{filter:brightness(1.1)}"
    "button.secondary{background:#e4e7ee;color:#1d2230}button.danger{background:#c92a2a}"
    ".notice{padding:.7rem .9rem;border-radius:6px;margin:0 0 1rem}.good{background:#e3f5e8;color:#1b6631}"
    ".bad{background:#fdeaea;color:#a61e1e}.hint{color:#5a6274;font-size:.92rem}"
    "code{display:block;word-break:break-all;background:#f0f1f5;padding:.4rem .5rem;border-radius:4px;"
    "font-size:.95rem}a{color:#3b5bdb}section>form:first-child>label:first-of-type{margin-top:0}";

}  // namespace

// Replaces each character that could end a text or a quoted attribute, so "a<b & 'c'" becomes
// "a&lt;b &amp; &#39;c&#39;". All other bytes, UTF-8 included, pass unchanged. The reserve covers
// the common case of nothing to escape.
std::string escapeHtml(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            case '\'':
                escaped += "&#39;";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

HtmlPage::HtmlPage(const WebVisit& visit, std::string_view titleKey)
    : visit_(visit), title_(translated(titleKey)) {
    // title_ keeps the unescaped text because send escapes it again for the title element.
    body_ = "<h1>" + escapeHtml(title_) + "</h1>\n";
}

std::string_view HtmlPage::translated(std::string_view key) const {
    return webText(key, visit_.english);
}

// Adds a class attribute only for a non-empty style. tag may already carry attributes, as in
// button.
void HtmlPage::open(std::string_view tag, const char* style) {
    body_ += "<" + std::string(tag);
    if (*style) body_ += std::string(" class=\"") + style + "\"";
    body_ += ">";
}

HtmlPage& HtmlPage::section(std::string_view headingKey) {
    // Closing the previous section here means sections never nest. An empty headingKey gives a
    // section without a heading.
    if (inSection_) body_ += "</section>\n";
    body_ += "<section>";
    if (!headingKey.empty()) body_ += "<h2>" + escapeHtml(translated(headingKey)) + "</h2>";
    inSection_ = true;
    return *this;
}

HtmlPage& HtmlPage::paragraph(std::string_view key, const char* style) {
    open("p", style);
    body_ += escapeHtml(translated(key)) + "</p>\n";
    return *this;
}

HtmlPage& HtmlPage::notice(std::string_view text, bool good) {
    body_ += std::string("<p class=\"notice ") + (good ? "good" : "bad") + "\" role=\"status\">" +
             escapeHtml(text) + "</p>\n";
    return *this;
}

HtmlPage& HtmlPage::errorNotice(const std::string& code) {
    // The error text exists in both languages. The visit picks one, and the notice is always
    // styled as bad.
    const auto& text = errorText(code);
    return notice(visit_.english ? text.english : text.german, false);
}

HtmlPage& HtmlPage::value(std::string_view labelKey, std::string_view text, const char* id) {
    body_ += "<p>" + escapeHtml(translated(labelKey)) + "</p><code id=\"" + id + "\">" + escapeHtml(text) +
             "</code>\n";
    return *this;
}

HtmlPage& HtmlPage::link(std::string_view path, std::string_view key) {
    body_ += "<p><a href=\"" + escapeHtml(path) + "\">" + escapeHtml(translated(key)) + "</a></p>\n";
    return *this;
}

HtmlPage& HtmlPage::form(std::string_view action) {
    // Every form posts and begins with the visit's CSRF token as the hidden field csrf, so
    // handlers can check it.
    body_ += "<form method=\"post\" action=\"" + escapeHtml(action) + "\">";
    return hidden("csrf", visit_.csrf);
}

HtmlPage& HtmlPage::input(const char* name, std::string_view labelKey, const char* type,
                          std::string_view value, const char* extra) {
    // name is used as the label target, the id and the field name. extra is appended as it stands
    // after the value, for attributes such as required.
    body_ += std::string("<label for=\"") + name + "\">" + escapeHtml(translated(labelKey)) + "</label>" +
             "<input id=\"" + name + "\" name=\"" + name + "\" type=\"" + type + "\" value=\"" +
             escapeHtml(value) + "\" " + extra + ">\n";
    return *this;
}

HtmlPage& HtmlPage::hidden(const char* name, std::string_view value) {
    body_ +=
        std::string("<input type=\"hidden\" name=\"") + name + "\" value=\"" + escapeHtml(value) + "\">\n";
    return *this;
}

HtmlPage& HtmlPage::choice(const char* name, std::string_view labelKey,
                           const std::vector<std::pair<std::string, std::string_view>>& options) {
    body_ += std::string("<label for=\"") + name + "\">" + escapeHtml(translated(labelKey)) +
             "</label><select id=\"" + name + "\" name=\"" + name + "\">";
    // Options keep their order and none is marked selected, so the browser preselects the first.
    // Only the shown text is translated; value is sent back as given.
    for (const auto& [value, key] : options)
        body_ += "<option value=\"" + escapeHtml(value) + "\">" + escapeHtml(translated(key)) + "</option>";
    body_ += "</select>\n";
    return *this;
}

HtmlPage& HtmlPage::textArea(const char* name, std::string_view labelKey, int maxLength) {
    // Always required. maxlength is enforced only by the browser.
    body_ += std::string("<label for=\"") + name + "\">" + escapeHtml(translated(labelKey)) +
             "</label><textarea id=\"" + name + "\" name=\"" + name + "\" maxlength=\"" +
             std::to_string(maxLength) + "\" required></textarea>\n";
    return *this;
}

HtmlPage& HtmlPage::button(std::string_view key, const char* style) {
    // The type attribute rides in the tag text so open appends the class after it, e.g. <button
    // type="submit" class="danger">.
    open("button type=\"submit\"", style);
    body_ += escapeHtml(translated(key)) + "</button>";
    return *this;
}

HtmlPage& HtmlPage::endForm() {
    body_ += "</form>\n";
    return *this;
}

void HtmlPage::sendConfirmation(const WebVisit& visit, httplib::Response& response, std::string_view titleKey,
                                std::string_view noticeKey) {
    HtmlPage page(visit, titleKey);
    page.section().noticeKey(noticeKey, true).link("/konto", "Zum Konto").send(response);
}

void HtmlPage::send(httplib::Response& response, int status) {
    if (inSection_) body_ += "</section>\n";
    // Points to the other language's route and carries the current target percent-encoded in next,
    // so the visitor returns to the same page. The whole address is escaped again for href.
    const std::string languageLink = std::string(visit_.english ? "/sprache/de" : "/sprache/en") +
                                     "?next=" + httplib::detail::encode_query_param(visit_.target);
    const std::string html =
        std::string("<!doctype html>\n<html lang=\"") + (visit_.english ? "en" : "de") +
        "\"><head><meta charset=\"utf-8\"><meta name=\"viewport\" content=\"width=device-width, "
        "initial-scale=1\"><title>" +
        escapeHtml(title_) + " – Velmora Pro</title><style>" + kStyle +
        "</style></head>\n<body><header><a class=\"brand\" href=\"/konto\">Velmora Pro</a><nav><a "
        "href=\"/konto\">" +
        escapeHtml(translated("Konto")) + "</a><a href=\"/feedback\">" + escapeHtml(translated("Feedback")) +
        "</a><a id=\"language\" href=\"" + escapeHtml(languageLink) + "\">" +
        (visit_.english ? "Deutsch" : "English") + "</a></nav></header>\n<main>" + body_ +
        "</main></body></html>\n";
    // The status is set only here, so an error page built the same way can go out with e.g. 400.
    response.status = status;
    // Reset and confirmation links carry their token in the address.
    response.set_header("Referrer-Policy", "no-referrer");
    // Pages carry CSRF tokens and account data, so neither browsers nor proxies keep a copy.
    response.set_header("Cache-Control", "no-store");
    response.set_header("X-Frame-Options", "DENY");
    // default-src 'none' blocks scripts, images and every other load, apart from the inline style
    // block. Forms may post only to this origin, and the page may not be framed.
    response.set_header("Content-Security-Policy",
                        "default-src 'none'; style-src 'unsafe-inline'; form-action 'self'; frame-ancestors "
                        "'none'; base-uri 'none'");
    response.set_content(html, "text/html; charset=utf-8");
}

}  // namespace vmp::service
