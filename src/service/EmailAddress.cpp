/*
 * Trims blanks, lower-cases addresses byte by byte, and checks that an address has a loose mail
 * shape.
 */
#include "service/EmailAddress.h"

#include <algorithm>

namespace vmp::service {

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    // "  a b  " becomes "a b"; text made only of blanks becomes empty.
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

std::string normalisedEmail(const std::string& text) {
    std::string email = trimmed(text);
    std::transform(email.begin(), email.end(), email.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return email;
}

bool plausibleEmail(const std::string& email) {
    const auto at = email.find('@');
    return at != std::string::npos && at > 0 && email.find('@', at + 1) == std::string::npos &&
           email.find('.', at) != std::string::npos && email.back() != '.' &&
           std::none_of(email.begin(), email.end(), [](unsigned char c) { return c <= ' '; });
}

}  // namespace vmp::service
