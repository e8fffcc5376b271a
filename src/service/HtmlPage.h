#pragma once

#include "service/WebVisit.h"

#include <httplib.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vmp::service {

// Text with the characters HTML gives meaning to replaced, for element
// content and quoted attribute values alike.
std::string escapeHtml(std::string_view text);

// One server-rendered page, built top to bottom. Texts named "key" are German
// texts shown in the visitor's language; every other text is escaped.
class HtmlPage {
  public:
    HtmlPage(const WebVisit& visit, std::string_view titleKey);

    // Opens a boxed part of the page, closing the one before.
    HtmlPage& section(std::string_view headingKey = {});
    HtmlPage& paragraph(std::string_view key, const char* style = "");
    HtmlPage& notice(std::string_view text, bool good);
    HtmlPage& noticeKey(std::string_view key, bool good) { return notice(translated(key), good); }
    // The message of one of the service's error codes.
    HtmlPage& errorNotice(const std::string& code);
    // A label with a value the visitor should read or copy; id names it for tests.
    HtmlPage& value(std::string_view labelKey, std::string_view text, const char* id);
    HtmlPage& link(std::string_view path, std::string_view key);

    // A POST form carrying the session's CSRF token.
    HtmlPage& form(std::string_view action);
    HtmlPage& input(const char* name, std::string_view labelKey, const char* type,
                    std::string_view value = {}, const char* extra = "");
    HtmlPage& hidden(const char* name, std::string_view value);
    HtmlPage& choice(const char* name, std::string_view labelKey,
                     const std::vector<std::pair<std::string, std::string_view>>& options);
    HtmlPage& textArea(const char* name, std::string_view labelKey, int maxLength);
    HtmlPage& button(std::string_view key, const char* style = "");
    HtmlPage& endForm();

    // A page that confirms what the visitor did, with the way back to the account.
    static void sendConfirmation(const WebVisit& visit, httplib::Response& response,
                                 std::string_view titleKey, std::string_view noticeKey);

    std::string_view translated(std::string_view key) const;
    void send(httplib::Response& response, int status = 200);

  private:
    void open(std::string_view tag, const char* style);

    const WebVisit& visit_;
    std::string title_;
    std::string body_;
    bool inSection_ = false;
};

}  // namespace vmp::service
